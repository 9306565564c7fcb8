#include "console/windows/session_window.h"

#include <windows.h>

namespace {

// The loader's notice of a library loaded (LdrRegisterDllNotification,
// ntdll, Windows Vista and later), which no SDK header of mingw-w64
// declares.
struct LoaderText {
    USHORT length;  // in bytes
    USHORT room;
    const wchar_t* text;
};
struct LoadedLibrary {
    ULONG flags;
    const LoaderText* fullName;
    const LoaderText* baseName;
    void* base;
    ULONG size;
};
constexpr ULONG LIBRARY_LOADED = 1;
using LoaderNotice = void(CALLBACK*)(ULONG reason, const LoadedLibrary* library, void* context);
using RegisterLoaderNotice = LONG(NTAPI*)(ULONG flags, LoaderNotice notice, void* context, void** cookie);

// The window system's entry points this file uses, found in user32.dll
// once it is loaded.
struct WindowCalls {
    decltype(&::RegisterClassExW) registerClass;
    decltype(&::CreateWindowExW) createWindow;
    decltype(&::DefWindowProcW) defaultAnswer;
    decltype(&::GetMessageW) getMessage;
    decltype(&::DispatchMessageW) dispatchMessage;
};

constexpr wchar_t WINDOW_CLASS[] = L"quire session";
// The thread does nothing but answer a few messages.
constexpr SIZE_T WINDOW_THREAD_STACK = 64 * 1024;

SessionEndCalls told{};
WindowCalls user{};
volatile LONG windowStarted = 0;

template <typename Function>
bool lookUp(HMODULE library, Function& out, const char* name) {
    out = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    return out != nullptr;
}

bool windowCallsFound(HMODULE user32) {
    return lookUp(user32, user.registerClass, "RegisterClassExW") &&
           lookUp(user32, user.createWindow, "CreateWindowExW") &&
           lookUp(user32, user.defaultAnswer, "DefWindowProcW") && lookUp(user32, user.getMessage, "GetMessageW") &&
           lookUp(user32, user.dispatchMessage, "DispatchMessageW");
}

LRESULT CALLBACK answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // The program never stands in the way of the session's end: it keeps
    // the document once the end is certain.
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
        if (wParam) told.sessionEnds();
        return 0;
    // Not destroyed: the window is what hears of the session's end.
    case WM_CLOSE: told.closeAsked(); return 0;
    default: return user.defaultAnswer(window, message, wParam, lParam);
    }
}

DWORD WINAPI windowThread(void*) {
    // A reference of its own keeps the library loaded for the window, and
    // loads user32.dll where only gdi32.dll brought the change.
    HMODULE user32 = LoadLibraryW(L"user32.dll");
    if (!user32 || !windowCallsFound(user32)) return 1;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = answer;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = WINDOW_CLASS;
    if (!user.registerClass(&windowClass)) return 1;
    // Top-level, never shown: a message-only window would not hear of the
    // session's end.
    HWND window = user.createWindow(0, WINDOW_CLASS, L"quire", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                    windowClass.hInstance, nullptr);
    if (!window) return 1;
    MSG message;
    while (user.getMessage(&message, nullptr, 0, 0) > 0) user.dispatchMessage(&message);
    return 0;
}

void startWindow() {
    if (InterlockedExchange(&windowStarted, 1) != 0) return;
    // Made under the loader's lock, the thread starts once the library
    // that woke it is ready.
    HANDLE thread = CreateThread(nullptr, WINDOW_THREAD_STACK, windowThread, nullptr,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread) CloseHandle(thread);
}

bool isWindowSystem(const LoaderText* name) {
    static constexpr const char* LIBRARIES[] = {"user32.dll", "gdi32.dll"};
    if (!name || !name->text) return false;
    size_t length = name->length / sizeof(wchar_t);
    for (const char* library : LIBRARIES) {
        size_t i = 0;
        for (; i < length && library[i] != 0; ++i) {
            wchar_t c = name->text[i];
            if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
            if (c != static_cast<wchar_t>(library[i])) break;
        }
        if (i == length && library[i] == 0) return true;
    }
    return false;
}

// Under the loader's lock: nothing here may load a library or wait.
void CALLBACK onLibraryLoaded(ULONG reason, const LoadedLibrary* library, void*) {
    if (reason == LIBRARY_LOADED && library && isWindowSystem(library->baseName)) startWindow();
}

}  // namespace

void watchForSessionEnd(const SessionEndCalls& calls) {
    told = calls;
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto registerNotice = reinterpret_cast<RegisterLoaderNotice>(
        reinterpret_cast<void*>(ntdll ? GetProcAddress(ntdll, "LdrRegisterDllNotification") : nullptr));
    void* cookie = nullptr;
    if (registerNotice) registerNotice(0, onLibraryLoaded, nullptr, &cookie);
    if (GetModuleHandleW(L"user32.dll") || GetModuleHandleW(L"gdi32.dll")) startWindow();
}
