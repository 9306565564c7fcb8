// An editing session as the terminal sees it: the real editor runs a fixed
// script of keys (typing, paging, the menus, the Load dialog) and, each time
// it would wait for the next key, the terminal renderer turns the Screen
// into that frame's bytes, as a terminal that keeps up with every key gets
// them. The benchmarks count the bytes; the tests replay them.
#pragma once

#include <functional>
#include <string>

enum class SessionAction {
    Start,        // the first frame: the document just opened
    Typing,       // a character typed over the first line
    PageDown,
    PageUp,
    MenuOpen,     // F10
    MenuSwitch,   // Right, to the next menu
    MenuClose,    // Esc
    DialogOpen,   // F3, in a directory of a few dozen entries
    DialogMove,   // Down, the bar to the next entry
    DialogClose,  // Esc
};
inline constexpr int SESSION_ACTIONS = static_cast<int>(SessionAction::DialogClose) + 1;
const char* sessionActionName(SessionAction action);

// Runs the session in a scratch directory of its own on a fresh editor with
// a few hundred lines of 10 to 120 characters, calling `frame` after every
// key with that key's action and the frame's bytes; `screen` then holds what
// they must bring the terminal to. False when the session could not be set
// up or did not use its whole script.
using SessionFrame = std::function<void(SessionAction action, const std::string& bytes)>;
[[nodiscard]] bool runRenderedSession(bool trueColour, const SessionFrame& frame);
