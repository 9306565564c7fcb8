// Drives quire.exe through its console as a keyboard and the system would:
// starts it in this console, writes key records (virtual key, scan code,
// character and control-key state, each press with its release and the
// modifiers' own records) into the console input, or tells it of control
// events as the system does, and waits for it to end. The console must be
// given back as it was: input mode, title and the screen buffer with its
// size.
//
//   inject_keys QUIRE.EXE FILE   runs the key script of this file; status 0
//                                when quire.exe ended with 0 and the console
//                                is as it was
//   inject_keys --event EVENTS [--busy MS] QUIRE.EXE FILE
//                                deletes the first character of FILE, then
//                                tells quire.exe of each event of EVENTS
//                                (close, logoff, shutdown, break, with
//                                commas between), one right after the
//                                other, and ends it as the system would;
//                                with --busy, the editor's thread is held
//                                for MS milliseconds from the first event;
//                                status 0 when quire.exe ended itself in
//                                time and the console is as it was
//   inject_keys --session END [--busy MS] QUIRE.EXE FILE
//                                the same for the end of the session once
//                                quire.exe has printed (Utility, Print
//                                File), as the system tells a program with
//                                windows: WM_QUERYENDSESSION, then
//                                WM_ENDSESSION, to each of its top-level
//                                windows, for a logoff or shutdown; or, for
//                                close, WM_CLOSE posted to them
//   inject_keys --crash HOW QUIRE.EXE FILE
//                                deletes the first character of FILE, then
//                                makes a thread of quire.exe's crash (HOW:
//                                fault, at an address where nothing is
//                                mapped, or abort, in the C library's
//                                abort()); status 0 when quire.exe ended by
//                                that crash and the console is as it was,
//                                and says what the state directory held of
//                                FILE when the console was given back
//   inject_keys --short PATH     prints the 8.3 short name of PATH's entry
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace {

HANDLE input = INVALID_HANDLE_VALUE;
std::vector<INPUT_RECORD> records;

void add(bool down, WORD vk, WORD scan, wchar_t ch, DWORD state) {
    INPUT_RECORD r{};
    r.EventType = KEY_EVENT;
    r.Event.KeyEvent.bKeyDown = down;
    r.Event.KeyEvent.wRepeatCount = 1;
    r.Event.KeyEvent.wVirtualKeyCode = vk;
    r.Event.KeyEvent.wVirtualScanCode = scan;
    r.Event.KeyEvent.uChar.UnicodeChar = ch;
    r.Event.KeyEvent.dwControlKeyState = state;
    records.push_back(r);
}

// A press and release of one key with `state` held throughout.
void press(WORD vk, WORD scan, wchar_t ch, DWORD state) {
    add(true, vk, scan, ch, state);
    add(false, vk, scan, ch, state);
}

// The modifiers go down and up around the key, as the console reports them.
struct Modifier {
    WORD vk, scan;
    DWORD flag;
};
constexpr Modifier LEFT_SHIFT{VK_SHIFT, 0x2A, SHIFT_PRESSED};
constexpr Modifier RIGHT_SHIFT{VK_SHIFT, 0x36, SHIFT_PRESSED};
constexpr Modifier LEFT_CTRL{VK_CONTROL, 0x1D, LEFT_CTRL_PRESSED};
constexpr Modifier RIGHT_CTRL{VK_CONTROL, 0x1D, RIGHT_CTRL_PRESSED | ENHANCED_KEY};
constexpr Modifier RIGHT_ALT{VK_MENU, 0x38, RIGHT_ALT_PRESSED | ENHANCED_KEY};

DWORD locks = 0;  // NUMLOCK_ON while the script has Num Lock on

void chord(std::initializer_list<Modifier> held, WORD vk, WORD scan, wchar_t ch, DWORD extra = 0) {
    DWORD state = locks;
    for (const Modifier& m : held) {
        state |= m.flag;
        add(true, m.vk, m.scan, 0, state);
    }
    // The key itself does not carry a modifier's enhanced flag.
    DWORD keyState = (state & ~static_cast<DWORD>(ENHANCED_KEY)) | extra;
    press(vk, scan, ch, keyState);
    for (auto m = std::rbegin(held); m != std::rend(held); ++m) {
        state &= ~m->flag;
        add(false, m->vk, m->scan, 0, state);
    }
}

// The PC scan codes of the letters a-z.
constexpr WORD LETTER_SCANS[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// ASCII text on a US keyboard.
void type(const char* text) {
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if (c >= 'a' && c <= 'z') {
            press(static_cast<WORD>('A' + c - 'a'), LETTER_SCANS[c - 'a'], static_cast<wchar_t>(c), locks);
        } else if (c >= '1' && c <= '9') {
            press(static_cast<WORD>(c), static_cast<WORD>(0x02 + c - '1'), static_cast<wchar_t>(c), locks);
        } else if (c == '>') {
            chord({LEFT_SHIFT}, VK_OEM_PERIOD, 0x34, L'>');
        } else if (c == '<') {
            chord({LEFT_SHIFT}, VK_OEM_COMMA, 0x33, L'<');
        } else {
            std::fprintf(stderr, "inject_keys: no key for '%c'\n", c);
        }
    }
}

void enter() { press(VK_RETURN, 0x1C, L'\r', locks); }
void escape() { press(VK_ESCAPE, 0x01, 0x1B, locks); }
// The grey cursor keys and their Ctrl forms.
void grey(WORD vk, WORD scan) { press(vk, scan, 0, locks | ENHANCED_KEY); }
void ctrlGrey(WORD vk, WORD scan) { chord({LEFT_CTRL}, vk, scan, 0, ENHANCED_KEY); }
// The pad's keys, giving the cursor keys with Num Lock off.
void pad(WORD vk, WORD scan, wchar_t ch = 0) { press(vk, scan, ch, locks); }
void function(int n) { press(static_cast<WORD>(VK_F1 + n - 1), static_cast<WORD>(0x3B + n - 1), 0, locks); }
void block(char letter, Modifier shift = LEFT_SHIFT, Modifier ctrl = LEFT_CTRL) {
    chord({shift, ctrl}, static_cast<WORD>(letter), LETTER_SCANS[letter - 'A'], static_cast<wchar_t>(letter & 0x1F));
}
void numLock() {
    press(VK_NUMLOCK, 0x45, 0, locks | ENHANCED_KEY);
    locks ^= NUMLOCK_ON;
}

// Every key of the editor's key table, the nine Shift-Ctrl commands and
// the pad, in an edit whose result is known byte for byte (the test that
// runs this program holds it).
void script() {
    press(VK_INSERT, 0x52, 0, ENHANCED_KEY);  // insert mode
    type("one");
    enter();
    type("two");
    enter();
    type("three");
    enter();
    type("four");
    // The windows that only show: help, Load, the menus.
    function(1);
    escape();
    function(3);
    escape();
    function(10);
    escape();
    ctrlGrey(VK_PRIOR, 0x49);  // line 1
    grey(VK_HOME, 0x47);
    type(">");
    grey(VK_END, 0x4F);
    type("<");  // >one<
    grey(VK_DOWN, 0x50);
    grey(VK_LEFT, 0x4B);
    grey(VK_LEFT, 0x4B);
    type("2");  // two2
    ctrlGrey(VK_NEXT, 0x51);  // the last line
    type("4");  // four4
    grey(VK_UP, 0x48);
    pad(VK_HOME, 0x47);
    grey(VK_DELETE, 0x53);
    pad(VK_RIGHT, 0x4D);
    press(VK_BACK, 0x0E, 0x08, locks);  // ree
    grey(VK_PRIOR, 0x49);  // line 1
    pad(VK_NEXT, 0x51);    // the last line
    numLock();
    pad(VK_NUMPAD1, 0x4F, L'1');
    pad(VK_DECIMAL, 0x53, L'.');  // 1.four4
    numLock();
    block('N');  // an empty line above it
    grey(VK_HOME, 0x47);
    type("new");
    // Copy line 1 above the last line.
    ctrlGrey(VK_PRIOR, 0x49);
    block('B', RIGHT_SHIFT, RIGHT_CTRL);
    grey(VK_DOWN, 0x50);
    block('K');
    ctrlGrey(VK_NEXT, 0x51);
    block('O');
    // Move "ree" to the top, then delete it there.
    grey(VK_UP, 0x48);
    grey(VK_UP, 0x48);
    block('B');
    grey(VK_DOWN, 0x50);
    block('K');
    ctrlGrey(VK_PRIOR, 0x49);
    block('M');
    block('Y');
    // Mark "new", hide it, mark it again and delete it; Print Block then
    // has an empty block and does nothing.
    grey(VK_DOWN, 0x50);
    grey(VK_DOWN, 0x50);
    block('B');
    grey(VK_DOWN, 0x50);
    block('K');
    block('H');
    block('K');
    block('D');
    block('P');
    // Characters of other layouts: e acute, and AltGr-Q's '@' of a German one.
    ctrlGrey(VK_NEXT, 0x51);
    grey(VK_END, 0x4F);
    press(VK_OEM_1, 0x27, L'\u00E9', locks);
    chord({LEFT_CTRL, RIGHT_ALT}, 'Q', 0x10, L'@');
    function(2);
    // File, Exit.
    function(10);
    grey(VK_UP, 0x48);
    enter();
}

struct ConsoleState {
    DWORD inputMode = 0;
    wchar_t title[512] = {};
    CONSOLE_SCREEN_BUFFER_INFO buffer{};
};

bool readState(ConsoleState& s) {
    HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    bool ok = GetConsoleMode(input, &s.inputMode) && out != INVALID_HANDLE_VALUE &&
              GetConsoleScreenBufferInfo(out, &s.buffer);
    GetConsoleTitleW(s.title, 512);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    return ok;
}

// Row `row` (0 the top) of the screen buffer the console shows: quire.exe's
// once it has taken the console.
std::wstring shownRow(SHORT row) {
    HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return {};
    wchar_t text[80];
    DWORD got = 0;
    ReadConsoleOutputCharacterW(out, text, 80, COORD{0, row}, &got);
    CloseHandle(out);
    return std::wstring(text, got);
}

constexpr SHORT FIRST_TEXT_ROW = 3;
constexpr SHORT NAME_ROW = 24;

int printShortName(const wchar_t* path) {
    wchar_t buffer[MAX_PATH];
    DWORD n = GetShortPathNameW(path, buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 1;
    const wchar_t* name = std::wcsrchr(buffer, L'\\');
    std::printf("%ls\n", name ? name + 1 : buffer);
    return 0;
}

// Polls `done` every 20 ms for up to `ms`, giving up early should the
// process end.
template <typename Done>
bool waitUntil(HANDLE process, DWORD ms, Done done) {
    for (DWORD waited = 0; waited < ms; waited += 20) {
        if (done()) return true;
        if (WaitForSingleObject(process, 20) == WAIT_OBJECT_0) return done();
    }
    return done();
}

// quire.exe started in this console on `file`; what the console was
// before in `before`. False, with the reason said, when it could not be
// started or did not show the file's name: it is ended then.
bool startQuire(const wchar_t* program, const wchar_t* file, ConsoleState& before, PROCESS_INFORMATION& child) {
    input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE || !readState(before)) {
        std::fprintf(stderr, "inject_keys: no console\n");
        return false;
    }
    // The console is quire.exe's standard input, output and error, whatever
    // this program's own output goes to.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherited, OPEN_EXISTING, 0, nullptr);
    HANDLE keys = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                              OPEN_EXISTING, 0, nullptr);
    std::wstring command = std::wstring(L"\"") + program + L"\" " + file;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = keys;
    startup.hStdOutput = console;
    startup.hStdError = console;
    bool started = console != INVALID_HANDLE_VALUE && keys != INVALID_HANDLE_VALUE &&
                   CreateProcessW(program, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child);
    DWORD error = GetLastError();
    if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
    if (keys != INVALID_HANDLE_VALUE) CloseHandle(keys);
    if (!started) {
        std::fprintf(stderr, "inject_keys: cannot start %ls (error %lu)\n", program, error);
        return false;
    }
    // Keys typed before the program reads the console would be its too,
    // but a start that fails must show as such: wait for its name line.
    if (!waitUntil(child.hProcess, 20000,
                   [&] { return shownRow(NAME_ROW).find(file) != std::wstring::npos; })) {
        std::fprintf(stderr, "inject_keys: quire.exe did not show its name line\n");
        TerminateProcess(child.hProcess, 1);
        return false;
    }
    return true;
}

bool sendRecords(HANDLE process) {
    DWORD written = 0;
    if (!WriteConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &written) ||
        written != records.size()) {
        std::fprintf(stderr, "inject_keys: the console took %lu of %zu key records\n", written, records.size());
        TerminateProcess(process, 1);
        return false;
    }
    records.clear();
    return true;
}

// Says whether the console is as it was before quire.exe started; true
// when it is.
bool consoleGivenBack(const ConsoleState& before) {
    ConsoleState after;
    bool read = readState(after);
    bool sameBuffer = read && after.buffer.dwSize.X == before.buffer.dwSize.X &&
                      after.buffer.dwSize.Y == before.buffer.dwSize.Y;
    bool sameMode = read && after.inputMode == before.inputMode;
    bool sameTitle = read && std::wcscmp(after.title, before.title) == 0;
    if (!sameTitle) std::printf("title \"%ls\" was \"%ls\"; ", after.title, before.title);
    std::printf("console input mode %s, title %s, screen buffer %s\n", sameMode ? "given back" : "changed",
                sameTitle ? "given back" : "changed", sameBuffer ? "given back" : "changed");
    return sameMode && sameTitle && sameBuffer;
}

int run(const wchar_t* program, const wchar_t* file) {
    ConsoleState before;
    PROCESS_INFORMATION child{};
    if (!startQuire(program, file, before, child)) return 1;
    script();
    size_t sent = records.size();
    if (!sendRecords(child.hProcess)) return 1;
    if (WaitForSingleObject(child.hProcess, 30000) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "inject_keys: quire.exe did not end within 30 s\n");
        TerminateProcess(child.hProcess, 1);
        return 1;
    }
    DWORD status = 1;
    GetExitCodeProcess(child.hProcess, &status);
    std::printf("quire.exe ended with status %lu; %zu key records; ", status, sent);
    return consoleGivenBack(before) && status == 0 ? 0 : 1;
}

// ---- Control events, as the system delivers them ----

struct ControlEvent {
    const wchar_t* name;
    DWORD event;
    // The system ends the process when the event's handler returns, or
    // when the time it allows has passed: five seconds for a close, from
    // five to twenty for log-off and shutdown (the longest here). 0: the
    // system ends nothing.
    DWORD limitMs;
};
constexpr ControlEvent CONTROL_EVENTS[] = {
    {L"close", CTRL_CLOSE_EVENT, 5000},
    {L"logoff", CTRL_LOGOFF_EVENT, 20000},
    {L"shutdown", CTRL_SHUTDOWN_EVENT, 20000},
    {L"break", CTRL_BREAK_EVENT, 0},
};
// How long quire.exe may take to end after Ctrl-Break alone.
constexpr DWORD BREAK_WAIT_MS = 30000;
constexpr DWORD ENDED_BY_CONTROL = 0xC000013A;  // STATUS_CONTROL_C_EXIT: quire.exe's own end
constexpr DWORD ENDED_BY_SYSTEM = 0xE5D;

bool parseEvents(const wchar_t* list, std::vector<ControlEvent>& out) {
    std::wstring rest = list;
    while (!rest.empty()) {
        size_t comma = rest.find(L',');
        std::wstring name = rest.substr(0, comma);
        rest = comma == std::wstring::npos ? std::wstring() : rest.substr(comma + 1);
        const ControlEvent* found = nullptr;
        for (const ControlEvent& e : CONTROL_EVENTS)
            if (name == e.name) found = &e;
        if (!found) return false;
        out.push_back(*found);
    }
    return !out.empty();
}

// Where the module `name` is loaded in `pid`; null when it is not.
BYTE* moduleIn(DWORD pid, const wchar_t* name) {
    HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
    if (modules == INVALID_HANDLE_VALUE) return nullptr;
    BYTE* base = nullptr;
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    for (BOOL more = Module32FirstW(modules, &module); more && !base; more = Module32NextW(modules, &module))
        if (_wcsicmp(module.szModule, name) == 0) base = module.modBaseAddr;
    CloseHandle(modules);
    return base;
}

// Where the function `name` of the system library `library` is in `pid`:
// at the same offset in its copy of the library as in this program's.
// Null when it cannot be found.
LPTHREAD_START_ROUTINE routineIn(DWORD pid, const wchar_t* library, const char* name) {
    HMODULE own = GetModuleHandleW(library);
    FARPROC routine = own ? GetProcAddress(own, name) : nullptr;
    BYTE* base = routine ? moduleIn(pid, library) : nullptr;
    if (!base) return nullptr;
    auto offset = reinterpret_cast<BYTE*>(routine) - reinterpret_cast<BYTE*>(own);
    return reinterpret_cast<LPTHREAD_START_ROUTINE>(base + offset);
}

// A thread that tells quire.exe to end: one of quire.exe's own at
// CtrlRoutine, or one of this program's that sends its windows a message.
struct Teller {
    HANDLE thread;
    const wchar_t* name;
    // The system ends the process once the thread has been answered, or
    // when this much time has passed. 0: the system ends nothing.
    DWORD limitMs;
    bool remote;
};
// The exit status of a thread of this program whose messages were all
// answered.
constexpr DWORD ANSWERED = 1;

// Whether the thread ended because it was answered (the handler, the
// window procedure returned) rather than by quire.exe's own end.
bool wasAnswered(const Teller& t) {
    DWORD code = 0;
    GetExitCodeThread(t.thread, &code);
    // A thread of quire.exe's that its end took has that end's status.
    return t.remote ? code != ENDED_BY_CONTROL : code == ANSWERED;
}

// Waits for quire.exe to end itself after `tellers` have told it to, ending
// it as the system would should it not. Its main thread, the editor's, is
// held (`held`) until `busyMs` after `start`, as a long command or a slow
// disk would hold it. True when it ended itself in time.
bool awaitEnd(const PROCESS_INFORMATION& child, std::vector<Teller> tellers, bool held, DWORD busyMs,
              ULONGLONG start) {
    DWORD limit = 0;
    for (const Teller& t : tellers)
        if (t.limitMs > 0 && (limit == 0 || t.limitMs < limit)) limit = t.limitMs;
    if (limit == 0) limit = BREAK_WAIT_MS;
    for (;;) {
        DWORD waited = static_cast<DWORD>(GetTickCount64() - start);
        if (held && waited >= busyMs) {
            ResumeThread(child.hThread);
            held = false;
        }
        std::vector<HANDLE> waitFor{child.hProcess};
        for (const Teller& t : tellers) waitFor.push_back(t.thread);
        DWORD until = held ? busyMs : limit;
        DWORD woke = waited >= limit ? WAIT_TIMEOUT
                                     : WaitForMultipleObjects(static_cast<DWORD>(waitFor.size()), waitFor.data(),
                                                              FALSE, waited >= until ? 0 : until - waited);
        waited = static_cast<DWORD>(GetTickCount64() - start);
        if (woke == WAIT_TIMEOUT && waited < limit) continue;
        if (woke == WAIT_OBJECT_0) {
            DWORD status = 0;
            GetExitCodeProcess(child.hProcess, &status);
            std::printf("quire.exe ended itself %lu ms after it was told, with status %08lX; ", waited, status);
            return status == ENDED_BY_CONTROL;
        }
        if (woke == WAIT_TIMEOUT) {
            TerminateProcess(child.hProcess, ENDED_BY_SYSTEM);
            std::printf("quire.exe had not ended %lu ms after it was told: the system ended it; ", waited);
            return false;
        }
        size_t i = woke - WAIT_OBJECT_0 - 1;
        if (woke < WAIT_OBJECT_0 + 1 || i >= tellers.size()) {
            TerminateProcess(child.hProcess, 1);
            std::printf("the wait failed (error %lu); ", GetLastError());
            return false;
        }
        if (tellers[i].limitMs > 0 && wasAnswered(tellers[i])) {
            TerminateProcess(child.hProcess, ENDED_BY_SYSTEM);
            std::printf("%ls was answered after %lu ms: the system ended quire.exe; ", tellers[i].name, waited);
            return false;
        }
        CloseHandle(tellers[i].thread);
        tellers.erase(tellers.begin() + static_cast<ptrdiff_t>(i));
    }
}

// Holds quire.exe's main thread, when `busyMs` asks for it.
bool holdEditor(const PROCESS_INFORMATION& child, DWORD busyMs) {
    return busyMs > 0 && SuspendThread(child.hThread) != static_cast<DWORD>(-1);
}

// Tells quire.exe of `events` and ends it as the system would; the editor
// is held for `busyMs` from the first event. True when it ended itself in
// time.
bool deliverEvents(const PROCESS_INFORMATION& child, const std::vector<ControlEvent>& events, DWORD busyMs) {
    // The system starts each event's thread at kernelbase's dispatcher of
    // control events, with the event as its parameter.
    LPTHREAD_START_ROUTINE routine = routineIn(child.dwProcessId, L"kernelbase.dll", "CtrlRoutine");
    if (!routine) {
        std::fprintf(stderr, "inject_keys: kernelbase's CtrlRoutine is not found in quire.exe\n");
        TerminateProcess(child.hProcess, 1);
        return false;
    }
    bool held = holdEditor(child, busyMs);
    ULONGLONG start = GetTickCount64();
    std::vector<Teller> tellers;
    for (const ControlEvent& e : events) {
        HANDLE thread = CreateRemoteThread(child.hProcess, nullptr, 0, routine,
                                           reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(e.event)), 0, nullptr);
        if (!thread) {
            std::fprintf(stderr, "inject_keys: no thread for %ls in quire.exe (error %lu)\n", e.name, GetLastError());
            TerminateProcess(child.hProcess, 1);
            return false;
        }
        tellers.push_back({thread, e.name, e.limitMs, true});
    }
    return awaitEnd(child, tellers, held, busyMs, start);
}

// Deletes the first character of the file quire.exe shows, so that its
// document holds a change; false (quire.exe ended) when that does not show.
bool changeDocument(const PROCESS_INFORMATION& child) {
    std::wstring shown = shownRow(FIRST_TEXT_ROW);
    grey(VK_DELETE, 0x53);
    if (!sendRecords(child.hProcess)) return false;
    if (!waitUntil(child.hProcess, 20000, [&] { return shownRow(FIRST_TEXT_ROW) != shown; })) {
        std::fprintf(stderr, "inject_keys: Del did not change the first line\n");
        TerminateProcess(child.hProcess, 1);
        return false;
    }
    return true;
}

int runEvents(const wchar_t* list, DWORD busyMs, const wchar_t* program, const wchar_t* file) {
    std::vector<ControlEvent> events;
    if (!parseEvents(list, events)) {
        std::fprintf(stderr, "inject_keys: events are close, logoff, shutdown or break, with commas between\n");
        return 2;
    }
    ConsoleState before;
    PROCESS_INFORMATION child{};
    if (!startQuire(program, file, before, child) || !changeDocument(child)) return 1;
    bool ended = deliverEvents(child, events, busyMs);
    WaitForSingleObject(child.hProcess, INFINITE);
    return consoleGivenBack(before) && ended ? 0 : 1;
}

// ---- The end of the session, as the system tells a program with windows ----

struct SessionEnd {
    const wchar_t* name;
    LPARAM reason;  // of WM_QUERYENDSESSION and WM_ENDSESSION; -1: WM_CLOSE instead
    DWORD limitMs;  // as for the control events
};
constexpr SessionEnd SESSION_ENDS[] = {
    {L"logoff", static_cast<LPARAM>(ENDSESSION_LOGOFF), 20000},
    {L"shutdown", 0, 20000},
    {L"close", -1, 0},
};

BOOL CALLBACK addWindowOf(HWND window, LPARAM list) {
    auto* windows = reinterpret_cast<std::vector<HWND>*>(list);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(windows->front()))) windows->push_back(window);
    return TRUE;
}

// The top-level windows of `pid`, shown or not.
std::vector<HWND> windowsOf(DWORD pid) {
    std::vector<HWND> found{reinterpret_cast<HWND>(static_cast<ULONG_PTR>(pid))};
    EnumWindows(addWindowOf, reinterpret_cast<LPARAM>(&found));
    found.erase(found.begin());
    return found;
}

// Whether `pid` has the window system loaded, and windows, for the
// report: what is printed while quire.exe has the console is not seen.
std::string windowSystemOf(const char* when, DWORD pid) {
    char said[128];
    bool loaded = moduleIn(pid, L"user32.dll") != nullptr;
    std::snprintf(said, sizeof said, "%s: user32.dll %s, %zu top-level windows; ", when,
                  loaded ? "loaded" : "not loaded", windowsOf(pid).size());
    return said;
}

// Utility, Print File, from the menu bar's first title.
void printFile() {
    function(10);
    grey(VK_RIGHT, 0x4D);
    grey(VK_RIGHT, 0x4D);
    for (int i = 0; i < 3; ++i) grey(VK_DOWN, 0x50);
    enter();
}

struct EndMessage {
    std::vector<HWND> windows;
    LPARAM reason;
    DWORD limitMs;
};

// WM_ENDSESSION to each window in turn, as the system sends it; ANSWERED
// when every window procedure returned.
DWORD WINAPI sendEndSession(void* parameter) {
    auto* m = static_cast<EndMessage*>(parameter);
    for (HWND window : m->windows) {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, m->reason, SMTO_BLOCK, m->limitMs, &result)) return 0;
    }
    return ANSWERED;
}

// Tells quire.exe's windows that the session ends (or, for close, asks
// them to close) and ends it as the system would; the editor is held for
// `busyMs` from WM_ENDSESSION. True when it ended itself in time.
bool deliverSessionEnd(const PROCESS_INFORMATION& child, const SessionEnd& end, DWORD busyMs) {
    EndMessage message{windowsOf(child.dwProcessId), end.reason, end.limitMs};
    if (message.windows.empty()) {
        TerminateProcess(child.hProcess, ENDED_BY_SYSTEM);
        std::printf("quire.exe has no window to be told: the system ended it; ");
        return false;
    }
    if (end.reason == -1) {
        for (HWND window : message.windows) PostMessageW(window, WM_CLOSE, 0, 0);
        return awaitEnd(child, {}, false, 0, GetTickCount64());
    }
    for (HWND window : message.windows) {
        DWORD_PTR agreed = 0;
        if (!SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, end.reason, SMTO_BLOCK, 5000, &agreed) || !agreed) {
            TerminateProcess(child.hProcess, 1);
            std::printf("a window of quire.exe did not agree to end the session; ");
            return false;
        }
    }
    bool held = holdEditor(child, busyMs);
    ULONGLONG start = GetTickCount64();
    HANDLE thread = CreateThread(nullptr, 0, sendEndSession, &message, 0, nullptr);
    if (!thread) {
        TerminateProcess(child.hProcess, 1);
        std::printf("no thread to send WM_ENDSESSION; ");
        return false;
    }
    bool ended = awaitEnd(child, {{thread, L"WM_ENDSESSION", end.limitMs, false}}, held, busyMs, start);
    // The message's thread is let go before `message` goes.
    WaitForSingleObject(thread, INFINITE);
    return ended;
}

int runSessionEnd(const wchar_t* name, DWORD busyMs, const wchar_t* program, const wchar_t* file) {
    const SessionEnd* end = nullptr;
    for (const SessionEnd& e : SESSION_ENDS)
        if (std::wcscmp(name, e.name) == 0) end = &e;
    if (!end) {
        std::fprintf(stderr, "inject_keys: the session ends by logoff or shutdown, or its window is asked to close\n");
        return 2;
    }
    ConsoleState before;
    PROCESS_INFORMATION child{};
    if (!startQuire(program, file, before, child) || !changeDocument(child)) return 1;
    std::string seen = windowSystemOf("before printing", child.dwProcessId);
    printFile();
    if (!sendRecords(child.hProcess)) return 1;
    waitUntil(child.hProcess, 20000, [&] { return !windowsOf(child.dwProcessId).empty(); });
    seen += windowSystemOf("after printing", child.dwProcessId);
    bool ended = deliverSessionEnd(child, *end, busyMs);
    WaitForSingleObject(child.hProcess, INFINITE);
    std::printf("%s", seen.c_str());
    return consoleGivenBack(before) && ended ? 0 : 1;
}

// ---- A crash ----

struct Crash {
    const wchar_t* name;
    // Where a thread of quire.exe's is started: the C library's abort(),
    // or, for a fault, an address of the first 64 KB, which is never
    // mapped in any process.
    const char* routine;
    DWORD status;  // quire.exe's end by it
};
constexpr Crash CRASHES[] = {
    {L"fault", nullptr, EXCEPTION_ACCESS_VIOLATION},
    {L"abort", "abort", 3},
};
constexpr ULONG_PTR UNMAPPED_ADDRESS = 0x10;
constexpr DWORD CRASH_WAIT_MS = 30000;

// The size of the newest copy of `file` (in the current directory) that
// the state directory holds, or -1: named, as the kept copies are, for its
// whole path, here the name of the directory above and the file's name.
LONGLONG crashCopySize(const wchar_t* file) {
    wchar_t state[MAX_PATH], here[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", state, MAX_PATH);
    DWORD m = GetCurrentDirectoryW(MAX_PATH, here);
    if (n == 0 || n >= MAX_PATH || m == 0 || m >= MAX_PATH) return -1;
    std::wstring above(here, m);
    size_t last = above.find_last_of(L'\\');
    if (last == std::wstring::npos || last == 0) return -1;
    above.resize(last);
    above = above.substr(above.find_last_of(L'\\') + 1);
    std::wstring pattern = std::wstring(state, n) + L"\\quire\\*" + above + L"*" + file + L".save";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return -1;
    LONGLONG size = -1;
    do {
        // Not one being written, under a temporary name.
        if (std::wcsncmp(found.cFileName, L".quire-", 7) != 0)
            size = (LONGLONG{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
    } while (size < 0 && FindNextFileW(search, &found));
    FindClose(search);
    return size;
}

// Watches the console from the crash on until it is given back (its input
// mode or title are the ones from before quire.exe), and tells what the
// state directory then held of `file`: the copy must not wait on the
// console. Told once quire.exe has ended, so that its own lines do not
// come in between.
std::string copyWhenGivenBack(const ConsoleState& before, HANDLE quire, const wchar_t* file) {
    ULONGLONG until = GetTickCount64() + CRASH_WAIT_MS;
    while (WaitForSingleObject(quire, 0) == WAIT_TIMEOUT && GetTickCount64() < until) {
        ConsoleState now;
        if (readState(now) && (now.inputMode == before.inputMode || std::wcscmp(now.title, before.title) == 0)) {
            LONGLONG size = crashCopySize(file);
            if (size < 0) return "the console was given back before the copy of the document was written; ";
            return "the console was given back with a copy of " + std::to_string(size) + " bytes kept; ";
        }
    }
    return "quire.exe ended before the console was seen given back; ";
}

// Starts a thread of quire.exe's own that crashes as a stray call in the
// program would; status 0 when quire.exe then ends by that crash and the
// console is as it was.
int runCrash(const wchar_t* name, const wchar_t* program, const wchar_t* file) {
    const Crash* crash = nullptr;
    for (const Crash& c : CRASHES)
        if (std::wcscmp(name, c.name) == 0) crash = &c;
    if (!crash) {
        std::fprintf(stderr, "inject_keys: a crash is a fault or an abort\n");
        return 2;
    }
    ConsoleState before;
    PROCESS_INFORMATION child{};
    if (!startQuire(program, file, before, child) || !changeDocument(child)) return 1;
    LPTHREAD_START_ROUTINE start = crash->routine ? routineIn(child.dwProcessId, L"msvcrt.dll", crash->routine)
                                                  : reinterpret_cast<LPTHREAD_START_ROUTINE>(UNMAPPED_ADDRESS);
    HANDLE thread = start ? CreateRemoteThread(child.hProcess, nullptr, 0, start, nullptr, 0, nullptr) : nullptr;
    if (!thread) {
        std::fprintf(stderr, "inject_keys: no thread in quire.exe (error %lu)\n", GetLastError());
        TerminateProcess(child.hProcess, 1);
        return 1;
    }
    CloseHandle(thread);
    std::string copy = copyWhenGivenBack(before, child.hProcess, file);
    if (WaitForSingleObject(child.hProcess, CRASH_WAIT_MS) != WAIT_OBJECT_0) {
        std::printf("%squire.exe had not ended %lu ms after the %ls; ", copy.c_str(), CRASH_WAIT_MS, crash->name);
        TerminateProcess(child.hProcess, 1);
        WaitForSingleObject(child.hProcess, INFINITE);
        consoleGivenBack(before);
        return 1;
    }
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    std::printf("%squire.exe ended with status %08lX after the %ls; ", copy.c_str(), status, crash->name);
    return consoleGivenBack(before) && status == crash->status ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"--short") == 0) return printShortName(argv[2]);
    bool events = argc >= 5 && std::wcscmp(argv[1], L"--event") == 0;
    bool session = argc >= 5 && std::wcscmp(argv[1], L"--session") == 0;
    if ((events || session) && (argc == 5 || (argc == 7 && std::wcscmp(argv[3], L"--busy") == 0))) {
        DWORD busy = argc == 7 ? static_cast<DWORD>(std::wcstoul(argv[4], nullptr, 10)) : 0;
        return (events ? runEvents : runSessionEnd)(argv[2], busy, argv[argc - 2], argv[argc - 1]);
    }
    if (argc == 5 && std::wcscmp(argv[1], L"--crash") == 0) return runCrash(argv[2], argv[3], argv[4]);
    if (argc == 3) return run(argv[1], argv[2]);
    std::fprintf(stderr,
                 "usage: inject_keys QUIRE.EXE FILE | --event EVENTS [--busy MS] QUIRE.EXE FILE |\n"
                 "       --session END [--busy MS] QUIRE.EXE FILE | --crash HOW QUIRE.EXE FILE | --short PATH\n");
    return 2;
}
