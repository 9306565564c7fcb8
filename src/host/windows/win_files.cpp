// Files on Win32: reading, and saving that replaces its target only when
// complete.
//
// A created file is written to a temporary file beside its target, flushed
// to disk, and takes the target's place in commitFile(): ReplaceFileW, which
// keeps the target's attributes, security and short name, or for a new
// target MoveFileExW with write-through. A target with other hard links is
// written where it is, after a copy of its old bytes is safe on disk beside
// it; where the directory takes no new file, the target is written in place
// as the last resort. Until the commit the target is untouched.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/dos.h"
#include "host/dos_host.h"
#include "host/printer.h"
#include "host/windows/win_paths.h"

using namespace win_host;

namespace {

enum class FileKind {
    Reading,
    Replacing,  // written to `temp`, put in `target`'s place on commit
    InPlace,    // kept in memory, written over `target` on commit
    Linked,     // kept in memory, written over `target` after a backup into `temp`
    Private,    // written to `temp`, given a name by publishFile()
};

struct HostFile {
    bool used = false;
    FileKind kind = FileKind::Reading;
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::string target;
    std::string temp;
    std::vector<uint8_t> pending;
    bool failed = false;
    bool committed = false;
    bool synced = false;  // a private file's bytes are on disk and its handle closed
    // Where a save in place keeps the target's old bytes (keepOldBytesIn);
    // empty: beside the target.
    std::string keepDirectory;
    std::string keepName;
};

constexpr size_t FLUSH_SIZE = 64 * 1024;
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr int TEMPORARY_TRIES = 100;
// The longest name an entry takes, in UTF-16 units (bounded by its UTF-8).
constexpr size_t MAX_NAME_LENGTH = 255;
// What a saved file keeps of the old one's attributes (a read-only one is
// never saved over).
constexpr DWORD KEPT_ATTRIBUTES = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::vector<HostFile> files;

HostFile* fileOf(FileHandle handle) { return dos_host::fileIn(files, handle); }

FileHandle addFile(HostFile file) { return dos_host::addFileTo(files, std::move(file)); }

void closeHandle(HANDLE& h) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
}

bool writeAll(HANDLE h, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        DWORD piece = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!WriteFile(h, bytes, piece, &written, nullptr) || written == 0) return false;
        bytes += written;
        count -= written;
    }
    return true;
}

bool flushPending(HostFile& file) {
    if (!file.failed && !file.pending.empty()) file.failed = !writeAll(file.handle, file.pending.data(), file.pending.size());
    file.pending.clear();
    return !file.failed;
}

std::string parentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A new file beside `near` (in the directory `dir`) named .quire-XXXXXX,
// made here and now so that no other file can have the name.
HANDLE createTemporary(const std::string& dir, std::string& name, const std::string& after = std::string()) {
    static uint32_t counter = 0;
    for (int attempt = 0; attempt < TEMPORARY_TRIES; ++attempt) {
        uint64_t seed = GetTickCount64() * 2654435761u ^ (uint64_t{GetCurrentProcessId()} << 20) ^ ++counter;
        char suffix[7];
        for (char& c : suffix) {
            c = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[seed % 36];
            seed /= 36;
        }
        suffix[6] = 0;
        name = dir + "/.quire-" + suffix + after;
        HANDLE h = CreateFileW(winPath(name).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    name.clear();
    return INVALID_HANDLE_VALUE;
}

void removeFile(const std::string& path) {
    if (!path.empty()) DeleteFileW(winPath(path).c_str());
}

// The file `path` leads to (through symbolic links, so that saving through
// one writes what it points to), or `path` itself when it does not exist.
std::string finalPathOf(const std::string& path) {
    HANDLE h = CreateFileW(winPath(path).c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return path;
    wchar_t buffer[MAX_PATH];
    std::wstring final;
    DWORD n = GetFinalPathNameByHandleW(h, buffer, MAX_PATH, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n >= MAX_PATH) {
        final.resize(n);
        n = GetFinalPathNameByHandleW(h, final.data(), n, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        final.resize(n);
    } else if (n > 0) {
        final.assign(buffer, n);
    }
    CloseHandle(h);
    std::string host = hostPathOfWide(final);
    // A path on a share (UNC\...) has no drive: keep the one given.
    return host.size() >= 3 && host[1] == ':' ? host : path;
}

// Makes room on disk for `size` bytes without changing the file, so that
// writing them in place cannot run out of space part way. True also where
// the file system cannot reserve: the caller's other safeguards then stand.
bool reserveSpace(HANDLE h, size_t size) {
    FILE_ALLOCATION_INFO allocation{};
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    if (SetFileInformationByHandle(h, FileAllocationInfo, &allocation, sizeof allocation)) return true;
    DWORD error = GetLastError();
    return error != ERROR_DISK_FULL && error != ERROR_HANDLE_DISK_FULL;
}

// Writes `bytes` as the whole content of the file and flushes it to disk.
bool overwriteWhole(HANDLE h, const std::vector<uint8_t>& bytes) {
    LARGE_INTEGER start{};
    return SetFilePointerEx(h, start, nullptr, FILE_BEGIN) && writeAll(h, bytes.data(), bytes.size()) &&
           SetEndOfFile(h) && FlushFileBuffers(h);
}

HANDLE openTargetForWriting(const std::string& target) {
    return CreateFileW(winPath(target).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Copies all of `from`, from its start, over `to` from its start.
bool copyWhole(HANDLE from, HANDLE to) {
    static uint8_t piece[FLUSH_SIZE];
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(from, start, nullptr, FILE_BEGIN) || !SetFilePointerEx(to, start, nullptr, FILE_BEGIN))
        return false;
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(from, piece, sizeof piece, &n, nullptr)) return false;
        if (n == 0) return true;
        if (!writeAll(to, piece, n)) return false;
    }
}

// The copy of a target's old bytes that a save in place keeps until the
// new bytes are on disk.
struct OldBytes {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::string path;
    std::string wholeName;  // the name it takes once whole on disk
    bool beside = false;    // in the target's own directory
};

// A copy of old bytes in the place keepOldBytesIn() named carries this
// after its name until it is whole on disk: the list of kept copies does
// not know such a name, so that a save killed while copying (its file not
// yet touched) leaves no half copy that --recover would offer as the file.
constexpr char PART_MARK[] = "~";

bool isLeftPartialCopy(const std::string& name) {
    return isOwnTemporaryName(name.c_str()) && name.size() > TEMPORARY_PREFIX_LENGTH && name.back() == PART_MARK[0];
}
// And a whole one beside the target, after "-" and the target's name.
constexpr char OLD_BESIDE_SUFFIX[] = ".old";

bool isLeftSaveTemporary(const std::string& name) {
    return isOwnTemporaryName(name.c_str()) && name.size() == TEMPORARY_PREFIX_LENGTH;
}

// What processes killed part way left in `dir`: temporaries whose names
// `left` accepts that no process has open.
void removeLeftTemporaries(const std::string& dir, bool (*left)(const std::string& name)) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(winPath(dir + "/.quire-*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = hostPathOfWide(found.cFileName);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !left(name)) continue;
        std::wstring path = winPath(dir + "/" + name);
        HANDLE alone = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (alone == INVALID_HANDLE_VALUE) continue;  // in use
        CloseHandle(alone);
        DeleteFileW(path.c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Copies the target whole into `copy` and flushes it; it then takes
// `copy.wholeName`, never over a file that has it.
bool fillOldBytes(OldBytes& copy, HANDLE target) {
    bool whole = copy.handle != INVALID_HANDLE_VALUE && copyWhole(target, copy.handle) && FlushFileBuffers(copy.handle);
    if (whole) {
        const std::string& named = copy.wholeName;
        whole = MoveFileExW(winPath(copy.path).c_str(), winPath(named).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        if (whole) copy.path = named;
    }
    if (whole) return true;
    closeHandle(copy.handle);
    removeFile(copy.path);
    copy = OldBytes{};
    return false;
}

// The target's old bytes, whole and on disk: in the place keepOldBytesIn()
// named, where the list of kept copies shows them; else beside the target.
bool keepOldBytes(const HostFile& file, HANDLE target, OldBytes& copy) {
    if (!file.keepDirectory.empty()) {
        // Made only now, when a copy is needed; there already, it stays.
        CreateDirectoryW(winPath(file.keepDirectory).c_str(), nullptr);
        removeLeftTemporaries(file.keepDirectory, isLeftPartialCopy);
        copy.handle = createTemporary(file.keepDirectory, copy.path, "-" + file.keepName + PART_MARK);
        copy.wholeName = copy.path.substr(0, copy.path.size() - (sizeof PART_MARK - 1));
        if (fillOldBytes(copy, target)) return true;
    }
    // Beside the target the copy is made under a save's temporary name,
    // which the next save there clears away while the file is untouched,
    // and takes a name of its own only once whole: from then on it may be
    // the one whole copy of the file, and nothing ever removes it but the
    // save that made it, once done.
    copy.handle = createTemporary(parentOf(file.target), copy.path);
    copy.beside = true;
    std::string base = file.target.substr(file.target.rfind('/') + 1);
    if (TEMPORARY_PREFIX_LENGTH + 1 + base.size() + sizeof OLD_BESIDE_SUFFIX - 1 > MAX_NAME_LENGTH) base.clear();
    copy.wholeName = copy.path + "-" + base + OLD_BESIDE_SUFFIX;
    return fillOldBytes(copy, target);
}

// The old bytes back over the target, and its old length.
bool putBack(const OldBytes& copy, HANDLE target) {
    return copyWhole(copy.handle, target) && SetEndOfFile(target) && FlushFileBuffers(target);
}

// Writes the new bytes over the target where it is (a hard-linked target,
// or one whose directory takes no new file), once its old bytes are kept;
// room is reserved first, the old bytes go back should writing fail after
// all, and should even that fail a copy beside the target takes its name
// while one in the state directory stays for the list of kept copies. The
// copy goes once the target is whole on disk.
bool writeInPlace(HostFile& file) {
    if (file.failed) return false;
    HANDLE h = openTargetForWriting(file.target);
    OldBytes copy;
    bool kept = h != INVALID_HANDLE_VALUE && keepOldBytes(file, h, copy);
    bool written = kept && reserveSpace(h, file.pending.size());
    bool touched = written;
    written = written && overwriteWhole(h, file.pending);
    file.pending.clear();
    bool whole = written || !touched || putBack(copy, h);
    closeHandle(h);
    if (kept) {
        closeHandle(copy.handle);
        if (whole)
            removeFile(copy.path);
        else if (copy.beside)
            MoveFileExW(winPath(copy.path).c_str(), winPath(file.target).c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    return written && whole;
}

// The finished temporary file takes the target's place. ReplaceFileW moves
// the target aside under a backup name first, so that every way it can
// fail leaves a file under the target's name holding either text.
bool replaceTarget(HostFile& file) {
    std::wstring target = winPath(file.target), temp = winPath(file.temp);
    DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) ||
               (GetLastError() == ERROR_ALREADY_EXISTS && replaceTarget(file));
    // ReplaceFileW keeps them too, where the file system lets it.
    SetFileAttributesW(temp.c_str(), attributes & KEPT_ATTRIBUTES);
    std::string backupName;
    HANDLE backup = createTemporary(parentOf(file.target), backupName);
    closeHandle(backup);
    std::wstring backupPath = winPath(backupName);
    if (ReplaceFileW(target.c_str(), temp.c_str(), backupName.empty() ? nullptr : backupPath.c_str(),
                     REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)) {
        removeFile(backupName);
        return true;
    }
    DWORD error = GetLastError();
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        // The target went to the backup name but the new file could not
        // follow: the target comes back.
        MoveFileExW(backupPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        return false;
    }
    removeFile(backupName);
    if (error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) return false;
    // A file system without ReplaceFileW: a plain replacing rename.
    return MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool commitReplacement(HostFile& file) {
    bool ok = flushPending(file) && FlushFileBuffers(file.handle);
    ok = CloseHandle(file.handle) && ok;
    file.handle = INVALID_HANDLE_VALUE;
    ok = ok && replaceTarget(file);
    removeFile(file.temp);  // gone already when it took the target's place
    file.temp.clear();
    return ok;
}

}  // namespace

FileHandle openHostFile(const char* hostPath) {
    HANDLE h = CreateFileW(winPath(hostPath).c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return NO_FILE;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return NO_FILE;
    }
    HostFile file;
    file.kind = FileKind::Reading;
    file.handle = h;
    return addFile(std::move(file));
}

FileHandle createHostFile(const char* hostPath) {
    std::string target = hostPath;
    if (target.size() < 3 || target[1] != ':' || (target[2] != '/' && target[2] != '\\')) return NO_FILE;
    target = finalPathOf(target);
    DWORD attributes = GetFileAttributesW(winPath(target).c_str());
    bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    DWORD links = 1;
    if (exists) {
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return NO_FILE;
        // Opening it for writing is the one sure test: security, a sharing
        // process, a read-only volume.
        HANDLE h = CreateFileW(winPath(target).c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return NO_FILE;
        BY_HANDLE_FILE_INFORMATION info{};
        bool disk = GetFileType(h) == FILE_TYPE_DISK;
        if (GetFileInformationByHandle(h, &info)) links = info.nNumberOfLinks;
        CloseHandle(h);
        if (!disk) return NO_FILE;
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        return NO_FILE;
    }
    HostFile file;
    file.handle = createTemporary(parentOf(target), file.temp);
    if (file.handle == INVALID_HANDLE_VALUE && !exists) return NO_FILE;
    if (file.handle == INVALID_HANDLE_VALUE)
        file.kind = FileKind::InPlace;
    else
        file.kind = links > 1 ? FileKind::Linked : FileKind::Replacing;
    file.target = target;
    return addFile(std::move(file));
}

FileHandle createPrivateFile(const char* directory, const char* forName) {
    std::string after = forName && *forName ? std::string("-") + forName : std::string();
    if (after.size() > PRIVATE_NAME_MAX + 1) return NO_FILE;
    HostFile file;
    file.kind = FileKind::Private;
    file.handle = createTemporary(directory, file.temp, after);
    if (file.handle == INVALID_HANDLE_VALUE) return NO_FILE;
    return addFile(std::move(file));
}

PublishResult publishFile(FileHandle handle, const char* path, bool replace) {
    HostFile* file = fileOf(handle);
    if (!file || file->kind != FileKind::Private || file->committed || file->failed) return PublishResult::Failed;
    if (!file->synced) {
        file->synced = flushPending(*file) && FlushFileBuffers(file->handle);
        file->synced = CloseHandle(file->handle) && file->synced;
        file->handle = INVALID_HANDLE_VALUE;
        file->failed = !file->synced;
        if (file->failed) return PublishResult::Failed;
    }
    DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(winPath(file->temp).c_str(), winPath(path).c_str(), flags)) {
        DWORD error = GetLastError();
        return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? PublishResult::NameTaken
                                                                           : PublishResult::Failed;
    }
    file->temp.clear();
    file->committed = true;
    return PublishResult::Published;
}

bool removeHostFile(const char* path) { return DeleteFileW(winPath(path).c_str()); }

bool hostFileModified(const char* path, int64_t& modified) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(winPath(path).c_str(), GetFileExInfoStandard, &data)) return false;
    modified = unixSeconds(data.ftLastWriteTime);
    return true;
}

bool listHostFiles(const char* directory, void (*each)(const char* name, int64_t modified, void* context),
                   void* context) {
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileExW(winPathIn(directory, L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        std::string name = utf8Of(found.cFileName, wcslen(found.cFileName));
        each(name.c_str(), unixSeconds(found.ftLastWriteTime), context);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return true;
}

int readFile(FileHandle handle, uint8_t* buffer, int count) {
    HostFile* file = fileOf(handle);
    if (!file || file->kind != FileKind::Reading || count < 0) return -1;
    int total = 0;
    while (total < count) {
        DWORD got = 0;
        if (!ReadFile(file->handle, buffer + total, static_cast<DWORD>(count - total), &got, nullptr))
            return total > 0 ? total : -1;
        if (got == 0) break;
        total += static_cast<int>(got);
    }
    return total;
}

int64_t fileSize(FileHandle handle) {
    HostFile* file = fileOf(handle);
    LARGE_INTEGER size{};
    if (!file || file->kind != FileKind::Reading || !GetFileSizeEx(file->handle, &size)) return -1;
    return size.QuadPart;
}

bool rewindFile(FileHandle handle) {
    HostFile* file = fileOf(handle);
    LARGE_INTEGER start{};
    return file && file->kind == FileKind::Reading && SetFilePointerEx(file->handle, start, nullptr, FILE_BEGIN);
}

bool writeFile(FileHandle handle, const uint8_t* bytes, int count) {
    if (handle == PRINTER_HANDLE) return printerWrite(bytes, count);
    HostFile* file = fileOf(handle);
    if (!file || file->kind == FileKind::Reading || file->committed || file->failed || file->synced || count < 0)
        return false;
    file->pending.insert(file->pending.end(), bytes, bytes + count);
    bool inMemory = file->kind == FileKind::InPlace || file->kind == FileKind::Linked;
    if (!inMemory && file->pending.size() >= FLUSH_SIZE) return flushPending(*file);
    return true;
}

bool commitFile(FileHandle handle) {
    HostFile* file = fileOf(handle);
    if (!file || file->kind == FileKind::Reading || file->committed || file->failed) return false;
    bool ok = false;
    switch (file->kind) {
        case FileKind::Replacing: ok = commitReplacement(*file); break;
        case FileKind::InPlace: ok = writeInPlace(*file); break;
        case FileKind::Linked:
            // The file beside served to show that the directory takes one.
            closeHandle(file->handle);
            removeFile(file->temp);
            file->temp.clear();
            ok = writeInPlace(*file);
            break;
        case FileKind::Private:  // named only by publishFile()
        case FileKind::Reading: break;
    }
    file->committed = ok;
    file->failed = !ok;
    if (ok) removeLeftTemporaries(parentOf(file->target), isLeftSaveTemporary);
    return ok;
}

void keepOldBytesIn(FileHandle handle, const char* directory, const char* name) {
    HostFile* file = fileOf(handle);
    if (!file || std::strlen(name) + sizeof PART_MARK - 1 > PRIVATE_NAME_MAX) return;
    file->keepDirectory = directory;
    file->keepName = name;
}

void closeFile(FileHandle handle) {
    HostFile* file = fileOf(handle);
    if (!file) return;
    closeHandle(file->handle);
    removeFile(file->temp);
    *file = HostFile{};
}

// Every save here clears what killed saves left: nothing is remembered.
void dos_host::forgetClearedDirectories() {}
