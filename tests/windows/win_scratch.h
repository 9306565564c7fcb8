// A fresh directory of its own in the Windows temporary directory for a
// test, removed with everything in it when the record goes; and the names
// of its entries as the Win32 calls and the host's paths take them.
#pragma once

#include <windows.h>
// An encryption status of winbase.h; host/dos.h names the attribute so.
#undef FILE_READ_ONLY

#include <filesystem>
#include <string>

class WinScratch {
public:
    WinScratch() {
        wchar_t temp[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, temp);
        if (n == 0 || n > MAX_PATH) return;
        for (unsigned attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            std::wstring candidate = std::wstring(temp, n) + L"qw-" +
                                     std::to_wstring((GetTickCount64() + attempt) * 7919 % 1000000 + GetCurrentProcessId());
            if (CreateDirectoryW(candidate.c_str(), nullptr)) path_ = candidate;
        }
    }
    ~WinScratch() {
        if (path_.empty()) return;
        // A test may have made entries read-only; they must go too.
        std::error_code ignored;
        for (auto e = std::filesystem::recursive_directory_iterator(path_, ignored);
             e != std::filesystem::recursive_directory_iterator(); e.increment(ignored))
            SetFileAttributesW(e->path().c_str(), FILE_ATTRIBUTE_NORMAL);
        std::filesystem::remove_all(path_, ignored);
    }
    WinScratch(const WinScratch&) = delete;
    WinScratch& operator=(const WinScratch&) = delete;

    bool made() const { return !path_.empty(); }
    // Win32 path of `name` inside (backslashes).
    std::wstring wide(const std::wstring& name = L"") const { return name.empty() ? path_ : path_ + L"\\" + name; }
    // Host path (UTF-8, '/') of `name` inside.
    std::string host(const std::string& name = "") const {
        std::string h = utf8(path_);
        for (char& c : h)
            if (c == '\\') c = '/';
        return name.empty() ? h : h + "/" + name;
    }

    bool write(const std::wstring& name, const std::string& bytes) const {
        HANDLE h = CreateFileW(wide(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
        CloseHandle(h);
        return ok;
    }
    std::string read(const std::wstring& name) const {
        HANDLE h = CreateFileW(wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return "<cannot be read>";
        std::string out;
        char piece[4096];
        DWORD got = 0;
        while (ReadFile(h, piece, sizeof piece, &got, nullptr) && got > 0) out.append(piece, got);
        CloseHandle(h);
        return out;
    }
    // The 8.3 name the file system gives the entry `name`.
    std::string shortName(const std::wstring& name) const {
        wchar_t buffer[MAX_PATH];
        DWORD n = GetShortPathNameW(wide(name).c_str(), buffer, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) return "<no short name>";
        std::wstring path(buffer, n);
        return utf8(path.substr(path.rfind(L'\\') + 1));
    }

    static std::string utf8(const std::wstring& w) {
        if (w.empty()) return {};
        int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
        std::string out(static_cast<size_t>(n), '\0');
        WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
        return out;
    }

private:
    std::wstring path_;
};
