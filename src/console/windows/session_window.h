// How a console program that has the window system's libraries loaded is
// told that the session ends.
//
// Windows calls a console program's control handler for log-off and
// shutdown only while the program has neither user32.dll nor gdi32.dll
// loaded: from then on it counts as a program with windows, and the end of
// the session comes only to its top-level windows, as WM_QUERYENDSESSION
// and then WM_ENDSESSION. The spooler brings both libraries with it at the
// first print. So once either is in the process, the program is given a
// hidden top-level window, on a thread of its own, which only answers those
// messages. The window system's functions are looked up in the library
// already loaded: the program links none of them, so that until it prints
// it stays a console program, told of the session's end by its handler.
#pragma once

struct SessionEndCalls {
    // On the window's thread when the session ends. The system ends the
    // process as soon as the window has answered, so this must not return
    // before the program has kept what it keeps and ended itself.
    void (*sessionEnds)();
    // On the window's thread when the window is asked to close (as
    // taskkill without /F asks): the program is to end as when its console
    // is closed. It may return at once.
    void (*closeAsked)();
};

// Watches for the window system's libraries from now on: the window is
// made as soon as one of them is loaded (at once, when one already is).
void watchForSessionEnd(const SessionEndCalls& calls);
