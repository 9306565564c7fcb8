#include "console/window/window_display.h"

#include <SDL.h>
#include <cstdio>

namespace {

struct Display {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    const ConsoleFont* font = nullptr;
    Frame frame{};
    int scale = 1;
};

Display display;

// The largest whole multiple of the frame that fits the display's usable area.
int fittingScale() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    int scale = usable.w / FRAME_WIDTH < usable.h / FRAME_HEIGHT ? usable.w / FRAME_WIDTH : usable.h / FRAME_HEIGHT;
    return scale < 1 ? 1 : scale;
}

bool fail(char* error, size_t errorSize, const char* what) {
    std::snprintf(error, errorSize, "%s: %s", what, SDL_GetError());
    closeDisplay();
    return false;
}

void drawToRenderer() {
    SDL_SetRenderDrawColor(display.renderer, 0, 0, 0, 255);
    SDL_RenderClear(display.renderer);
    SDL_RenderCopy(display.renderer, display.texture, nullptr, nullptr);
}

}  // namespace

bool openDisplay(const ConsoleFont& font, char* error, size_t errorSize) {
    display.font = &font;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(error, errorSize, "cannot start SDL video");
    display.scale = fittingScale();
    display.window = SDL_CreateWindow("quire", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      FRAME_WIDTH * display.scale, FRAME_HEIGHT * display.scale,
                                      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!display.window) return fail(error, errorSize, "cannot open the window");
    SDL_SetWindowMinimumSize(display.window, FRAME_WIDTH, FRAME_HEIGHT);
    // No vsync: a key's frame goes out at once rather than at the next retrace.
    display.renderer = SDL_CreateRenderer(display.window, -1, 0);
    if (!display.renderer) return fail(error, errorSize, "cannot draw in the window");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_RenderSetLogicalSize(display.renderer, FRAME_WIDTH, FRAME_HEIGHT) != 0 ||
        SDL_RenderSetIntegerScale(display.renderer, SDL_TRUE) != 0)
        return fail(error, errorSize, "cannot scale the window");
    display.texture = SDL_CreateTexture(display.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        FRAME_WIDTH, FRAME_HEIGHT);
    if (!display.texture) return fail(error, errorSize, "cannot draw in the window");
    display.frame.drawn = false;
    return true;
}

void closeDisplay() {
    if (display.texture) SDL_DestroyTexture(display.texture);
    if (display.renderer) SDL_DestroyRenderer(display.renderer);
    if (display.window) SDL_DestroyWindow(display.window);
    display.texture = nullptr;
    display.renderer = nullptr;
    display.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool presentScreen(const Screen& from, BlinkPhase phase, bool force) {
    if (!display.renderer) return false;
    bool changed = drawScreenFrame(display.frame, from, phase, *display.font);
    if (!changed && !force) return false;
    if (changed) SDL_UpdateTexture(display.texture, nullptr, display.frame.pixels, FRAME_WIDTH * 4);
    drawToRenderer();
    SDL_RenderPresent(display.renderer);
    return true;
}

void toggleFullScreen() {
    if (!display.window) return;
    bool full = SDL_GetWindowFlags(display.window) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(display.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

int displayScale() {
    if (!display.renderer) return 0;
    float x = 0, y = 0;
    SDL_RenderGetScale(display.renderer, &x, &y);
    return static_cast<int>(x);
}

bool readDisplayPixels(uint32_t* pixels, int& width, int& height, size_t capacity) {
    if (!display.renderer || SDL_GetRendererOutputSize(display.renderer, &width, &height) != 0) return false;
    if (static_cast<size_t>(width) * static_cast<size_t>(height) > capacity) return false;
    // What the renderer holds after a present is undefined on some drivers:
    // draw the frame again and read that before it is shown.
    drawToRenderer();
    // The logical size scales drawing, not reading: read the whole output.
    SDL_RenderSetLogicalSize(display.renderer, 0, 0);
    int status = SDL_RenderReadPixels(display.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels, width * 4);
    SDL_RenderSetLogicalSize(display.renderer, FRAME_WIDTH, FRAME_HEIGHT);
    SDL_RenderPresent(display.renderer);
    return status == 0;
}
