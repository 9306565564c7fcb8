#include "console/window/window_display.h"

#include <SDL.h>
#include <cstdio>

// The frame goes to the window's own surface, scaled there by SDL's
// nearest-pixel blit, and only the cells that changed are sent to the
// display: a key's frame costs its few changed rows, not the whole window,
// which matters where the display is drawn in software.
namespace {

struct Display {
    SDL_Window* window = nullptr;
    SDL_Surface* frameSurface = nullptr;  // the Frame's pixels, not a copy
    SDL_Surface* shownOn = nullptr;       // the window surface last drawn on
    int shownWidth = 0, shownHeight = 0;
    const ConsoleFont* font = nullptr;
    Frame frame{};
    int scale = 1, left = 0, top = 0;
    bool videoStarted = false;
};

Display display;

// The largest whole multiple of the frame that fits the display's usable area.
int fittingScale() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    int scale = usable.w / FRAME_WIDTH < usable.h / FRAME_HEIGHT ? usable.w / FRAME_WIDTH : usable.h / FRAME_HEIGHT;
    return scale < 1 ? 1 : scale;
}

// With no desktop SDL falls back to drivers that draw nowhere; they serve
// only when asked for by name (the tests ask for one).
bool onScreen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    bool nowhere = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0 ||
                              SDL_strcmp(driver, "evdev") == 0);
    return !nowhere || (asked && SDL_strcasecmp(asked, driver) == 0);
}

bool fail(char* error, size_t errorSize, const char* what) {
    std::snprintf(error, errorSize, "%s: %s", what, SDL_GetError());
    closeDisplay();
    return false;
}

// Fits the frame into a window surface of the given size: the largest whole
// scale, centred.
void placeFrame(int width, int height) {
    int sx = width / FRAME_WIDTH, sy = height / FRAME_HEIGHT;
    display.scale = sx < sy ? sx : sy;
    if (display.scale < 1) display.scale = 1;
    display.left = (width - FRAME_WIDTH * display.scale) / 2;
    display.top = (height - FRAME_HEIGHT * display.scale) / 2;
}

SDL_Rect onWindow(const SDL_Rect& r) {
    return {display.left + r.x * display.scale, display.top + r.y * display.scale, r.w * display.scale,
            r.h * display.scale};
}

bool blit(SDL_Surface* target, SDL_Rect from) {
    SDL_Rect to = onWindow(from);
    return SDL_BlitScaled(display.frameSurface, &from, target, &to) == 0;
}

// The whole window: black around the frame.
bool drawAll(SDL_Surface* target) {
    placeFrame(target->w, target->h);
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    if (!blit(target, {0, 0, FRAME_WIDTH, FRAME_HEIGHT})) return false;
    return SDL_UpdateWindowSurface(display.window) == 0;
}

// The changed cells, one rectangle for each run of them in a row.
bool drawChanged(SDL_Surface* target) {
    SDL_Rect rects[SCREEN_ROWS * SCREEN_COLS / 2 + 1];
    int count = 0;
    for (int r = 0; r < SCREEN_ROWS; ++r)
        for (int c = 0; c < SCREEN_COLS; ++c) {
            if (!display.frame.changed[r][c]) continue;
            int end = c;
            while (end < SCREEN_COLS && display.frame.changed[r][end]) ++end;
            SDL_Rect cells{c * CELL_WIDTH, r * CELL_HEIGHT, (end - c) * CELL_WIDTH, CELL_HEIGHT};
            if (!blit(target, cells)) return false;
            rects[count++] = onWindow(cells);
            c = end;
        }
    return count == 0 || SDL_UpdateWindowSurfaceRects(display.window, rects, count) == 0;
}

}  // namespace

bool openDisplay(const ConsoleFont& font, char* error, size_t errorSize) {
    display.font = &font;
    // The system's own window surface (shared memory on X) sends just the
    // changed rectangles; one kept by a GL renderer redraws the window whole.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(error, errorSize, "cannot start SDL video");
    display.videoStarted = true;
    if (!onScreen()) {
        std::snprintf(error, errorSize, "no desktop to open a window on (see DISPLAY or WAYLAND_DISPLAY)");
        closeDisplay();
        return false;
    }
    int scale = fittingScale();
    display.window = SDL_CreateWindow("quire", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, FRAME_WIDTH * scale,
                                      FRAME_HEIGHT * scale, SDL_WINDOW_RESIZABLE);
    if (!display.window) return fail(error, errorSize, "cannot open the window");
    SDL_SetWindowMinimumSize(display.window, FRAME_WIDTH, FRAME_HEIGHT);
    display.frameSurface = SDL_CreateRGBSurfaceWithFormatFrom(display.frame.pixels, FRAME_WIDTH, FRAME_HEIGHT, 32,
                                                              FRAME_WIDTH * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!display.frameSurface) return fail(error, errorSize, "cannot draw in the window");
    // The frame is opaque: copied as it is, never blended.
    SDL_SetSurfaceBlendMode(display.frameSurface, SDL_BLENDMODE_NONE);
    display.frame.drawn = false;
    display.shownOn = nullptr;
    return true;
}

void closeDisplay() {
    if (display.frameSurface) SDL_FreeSurface(display.frameSurface);
    if (display.window) SDL_DestroyWindow(display.window);
    display.frameSurface = nullptr;
    display.window = nullptr;
    display.shownOn = nullptr;
    if (display.videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    display.videoStarted = false;
}

bool presentScreen(const Screen& from, BlinkPhase phase, bool force) {
    if (!display.window) return false;
    bool changed = drawScreenFrame(display.frame, from, phase, *display.font);
    // The window surface is new after every change of the window's size.
    SDL_Surface* target = SDL_GetWindowSurface(display.window);
    if (!target) return false;
    bool whole = force || target != display.shownOn || target->w != display.shownWidth ||
                 target->h != display.shownHeight;
    if (!changed && !whole) return false;
    display.shownOn = target;
    display.shownWidth = target->w;
    display.shownHeight = target->h;
    return whole ? drawAll(target) : drawChanged(target);
}

void toggleFullScreen() {
    if (!display.window) return;
    bool full = SDL_GetWindowFlags(display.window) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(display.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool readDisplayPixels(uint32_t* pixels, int& width, int& height, size_t capacity) {
    SDL_Surface* target = display.window ? SDL_GetWindowSurface(display.window) : nullptr;
    if (!target) return false;
    width = target->w;
    height = target->h;
    if (static_cast<size_t>(width) * static_cast<size_t>(height) > capacity) return false;
    // The window surface holds exactly what was sent to the display.
    return SDL_ConvertPixels(width, height, target->format->format, target->pixels, target->pitch,
                             SDL_PIXELFORMAT_ARGB8888, pixels, width * 4) == 0;
}
