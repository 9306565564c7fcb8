/*
 * Builds a fixed document and a fixed list of keys, plays the keys through the real editor, and
 * hands the caller the bytes the renderer makes after each one. Keys and rendering share one
 * script queue: a render action is queued behind every key, so it runs when the editor, or a
 * dialog it has opened, next asks for a key. The 58 keys therefore give 59 frames, counting the
 * one drawn before the first key. Nothing depends on time or a random device, so the same document
 * and keys come back on each run.
 */
#include "tests/support/rendered_session.h"

#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/terminal/renderer.h"
#include "editor/editor.h"
#include "host/dos.h"
#include "tests/support/editor_model.h"
#include "tests/support/key_script.h"
#include "tests/support/scratch_directory.h"

namespace {

constexpr unsigned DOCUMENT_LINES = 400;
constexpr int TYPED = 40;
constexpr int LISTED_FILES = 30;

// Words of 1 to 8 letters up to a length of 10 to 120, from a fixed seed:
// text that changes in nearly every cell from one page to the next.
std::vector<std::string> sessionDocument() {
    static const char* const WORDS[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog",
                                        "LOOP", "END", "x = 1;", "{ }", "editor", "buffer", "12345", "a"};
    uint32_t seed = 12345;
    // The comma makes the assignment happen first; the result is then 15 bits of the new seed, 0
    // to 32767. Unsigned arithmetic wraps, so overflow is well defined.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    std::vector<std::string> lines;
    for (unsigned n = 0; n < DOCUMENT_LINES; ++n) {
        // The remainder is 0 to 110, which gives 10 to 120.
        size_t length = 10 + next() % 111;
        std::string line;
        while (line.size() < length) {
            if (!line.empty()) line += ' ';
            line += WORDS[next() % (sizeof WORDS / sizeof WORDS[0])];
        }
        // The loop stops at or past the length, so this only ever cuts, perhaps in mid-word, and
        // never pads.
        line.resize(length);
        lines.push_back(line);
    }
    return lines;
}

struct Step {
    ScriptedKey key;
    SessionAction action;
};

std::vector<Step> sessionSteps() {
    std::vector<Step> steps;
    // 40 keys: a to z, then a to n.
    for (int i = 0; i < TYPED; ++i) steps.push_back({typed(static_cast<uint8_t>('a' + i % 26)), SessionAction::Typing});
    for (int i = 0; i < 6; ++i) steps.push_back({extended(SCAN_PGDN), SessionAction::PageDown});
    for (int i = 0; i < 3; ++i) steps.push_back({extended(SCAN_PGUP), SessionAction::PageUp});
    steps.push_back({extended(SCAN_F10), SessionAction::MenuOpen});
    // File, Edit, Utility: Esc closes the menus from File and Utility.
    for (int i = 0; i < 2; ++i) steps.push_back({extended(SCAN_RIGHT), SessionAction::MenuSwitch});
    steps.push_back({ESC_KEY, SessionAction::MenuClose});
    steps.push_back({extended(SCAN_F3), SessionAction::DialogOpen});
    for (int i = 0; i < 3; ++i) steps.push_back({extended(SCAN_DOWN), SessionAction::DialogMove});
    steps.push_back({ESC_KEY, SessionAction::DialogClose});
    return steps;
}

}  // namespace

const char* sessionActionName(SessionAction action) {
    switch (action) {
    case SessionAction::Start: return "start";
    case SessionAction::Typing: return "typed character";
    case SessionAction::PageDown: return "page down";
    case SessionAction::PageUp: return "page up";
    case SessionAction::MenuOpen: return "menu opened";
    case SessionAction::MenuSwitch: return "next menu";
    case SessionAction::MenuClose: return "menu closed";
    case SessionAction::DialogOpen: return "Load dialog opened";
    case SessionAction::DialogMove: return "bar moved";
    case SessionAction::DialogClose: return "Load dialog closed";
    }
    return "?";
}

bool runRenderedSession(bool trueColour, const SessionFrame& frame) {
    ScratchDirectory scratch;
    if (scratch.path().empty()) return false;
    for (int i = 0; i < LISTED_FILES; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "NOTES%02d.TXT", i);
        if (!scratch.write(name, "x\r\n")) return false;
    }
    bool ran = false;
    {
        // This scope ends before the scratch directory is removed, so the process has left it by
        // then.
        WorkingDirectory entered(scratch.path());
        startFreshEditor();
        // Must follow startFreshEditor(), which resets the line store.
        setDocument(sessionDocument());
        refreshText();
        drawStatus();
        placeCursor();

        RendererState renderer;
        initRenderer(renderer, trueColour);
        std::string bytes;
        // Copies of this lambda still refer to the renderer, the buffer and the callback, so none
        // may run after this block. The buffer is reused: a callback that wants to keep the bytes
        // must copy them.
        auto render = [&renderer, &bytes, &frame](SessionAction action) {
            bytes.clear();
            renderFrame(renderer, screen, SCREEN_ROWS, SCREEN_COLS, bytes);
            frame(action, bytes);
        };
        scriptAction([render] { render(SessionAction::Start); });
        for (const Step& step : sessionSteps()) {
            scriptKeys({step.key});
            // Copied because the action runs in runScript(), when the step is gone.
            SessionAction action = step.action;
            scriptAction([render, action] { render(action); });
        }
        runScript();
        ran = scriptRemaining() == 0;
        clearScript();
    }
    resetDosForTests();
    return ran;
}
