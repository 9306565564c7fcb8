// Shown names of host entries.
//
// The editor carries names of at most 12 code page 437 bytes. A host entry
// whose name fits keeps it; any other one gets an alias such as LONGNA~1.TXT.
// Whatever an entry was shown as once, it is shown as for the rest of the run,
// and no two entries of a directory are ever shown alike, so a listed name
// always leads back to the very entry it was listed for. Directories are told
// apart by device and inode, not by path, so that every path to a directory
// sees the same names.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "console/utf8.h"
#include "host/dos.h"
#include "host/dos_host.h"

namespace dos_host {
namespace {

struct DirectoryNames {
    std::unordered_map<std::string, std::string> shownByHost;  // looked up only, never walked
    std::map<std::string, std::string> hostByShown;       // shown names and spare aliases
    std::map<std::string, std::string> hostByAliasUpper;  // aliases are ASCII upper case
    // Short names for entries shown under their own, made only when a path
    // of own names would be too long to say.
    std::map<std::string, std::string> spareAliasByHost;
};

using DirectoryKey = std::pair<dev_t, ino_t>;
std::map<DirectoryKey, DirectoryNames> namesByDirectory;

// Decodes the character at s[i] and moves past it; -1 for bytes that are
// none (i then moves one byte).
long nameChar(const std::string& s, size_t& i) {
    Utf8Char c = decodeUtf8(s.data() + i, s.size() - i);
    if (c.kind != Utf8Char::Kind::Character) {
        ++i;
        return -1;
    }
    i += c.length;
    return static_cast<long>(c.cp);
}

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperAscii(std::string s) {
    for (char& c : s) c = asciiUpper(c);
    return s;
}

// Up to `max` alias characters for a part of a host name: letters and digits
// in upper case, the punctuation short names allow, '_' for anything else;
// blanks and dots are left out.
std::string aliasChars(const std::string& part, size_t max) {
    static constexpr std::string_view KEPT = "!#$%&'()-@^_`{}";
    std::string out;
    for (size_t i = 0; i < part.size() && out.size() < max;) {
        long cp = nameChar(part, i);
        if (cp == ' ' || cp == '.') continue;
        bool alnum = (cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
        if (alnum) {
            out.push_back(asciiUpper(static_cast<char>(cp)));
        } else if (cp > 0 && cp < 0x80 && KEPT.find(static_cast<char>(cp)) != std::string_view::npos) {
            out.push_back(static_cast<char>(cp));
        } else {
            out.push_back('_');
        }
    }
    return out;
}

// Where the search for a free alias number may start, by the base and
// extension an alias is made of. While `taken` only grows, the first free
// number of a base never goes down, so a directory whose names share a
// beginning is aliased in one pass instead of one pass per name.
using AliasNumbers = std::unordered_map<std::string, unsigned>;

// The first alias for `host` whose upper-case form is not in `taken`.
std::string makeAlias(const std::string& host, const std::set<std::string>& taken, AliasNumbers* numbers = nullptr) {
    size_t start = host.find_first_not_of('.');
    std::string name = start == std::string::npos ? std::string() : host.substr(start);
    size_t dot = name.rfind('.');
    std::string base = aliasChars(dot == std::string::npos ? name : name.substr(0, dot), 8);
    std::string extension = dot == std::string::npos ? std::string() : aliasChars(name.substr(dot + 1), 3);
    if (base.empty()) base.push_back('_');
    unsigned* first = numbers ? &(*numbers)[base + '.' + extension] : nullptr;
    for (unsigned number = first && *first > 0 ? *first : 1;; ++number) {
        std::string tail(1, '~');
        tail.append(std::to_string(number));
        std::string alias = base.substr(0, 8 - std::min<size_t>(tail.size(), 8));
        alias.append(tail);
        if (!extension.empty()) alias.append(1, '.').append(extension);
        if (!taken.count(alias)) {
            if (first) *first = number;
            return alias;
        }
    }
}

struct HostEntry {
    std::string name;
    bool listable;
    bool directory;
    bool readOnly;
};

// Finds the files the process may not write. Only the kernel can tell (modes,
// ACLs, read-only mounts, immutable files, privileges), one call a file, and
// in a large directory those calls are most of the listing; so a large one
// is checked by a few helper threads while the caller goes on reading the
// entries, and then by the caller too until none is left. The entries go out
// in chunks, each claimed by exactly one thread; all are done when
// finishChecks() returns. The answers go to `readOnly`, one byte an entry,
// apart from the entries: written into them, they would share cache lines
// with the names the caller reads meanwhile. The helpers take no signals:
// those stay with the editor's own thread.
struct PermissionChecks {
    static constexpr size_t CHUNK = 256;
    static constexpr size_t ENTRIES_PER_HELPER = 1024;
    static constexpr size_t MAX_HELPERS = 4;
    int dirFd = -1;
    const HostEntry* entries = nullptr;
    size_t count = 0;
    uint8_t* readOnly = nullptr;
    std::atomic<size_t> nextChunk{0};
    pthread_t helpers[MAX_HELPERS];
    bool started[MAX_HELPERS] = {};
};

void* checkChunks(void* argument) {
    PermissionChecks& checks = *static_cast<PermissionChecks*>(argument);
    for (;;) {
        size_t begin = checks.nextChunk.fetch_add(1) * PermissionChecks::CHUNK;
        if (begin >= checks.count) return nullptr;
        size_t end = std::min(checks.count, begin + PermissionChecks::CHUNK);
        for (size_t i = begin; i < end; ++i) {
            const HostEntry& e = checks.entries[i];
            checks.readOnly[i] =
                e.listable && !e.directory && faccessat(checks.dirFd, e.name.c_str(), W_OK, AT_EACCESS) != 0;
        }
    }
}

// Sets readOnly[i] for entries[i]: small directories here and now, large
// ones from helpers. Until finishChecks(), `entries` must not change and
// `readOnly` must not be touched.
void startChecks(PermissionChecks& checks, int dirFd, const std::vector<HostEntry>& entries, uint8_t* readOnly) {
    checks.dirFd = dirFd;
    checks.entries = entries.data();
    checks.count = entries.size();
    checks.readOnly = readOnly;
    size_t helpers = std::min(PermissionChecks::MAX_HELPERS, checks.count / PermissionChecks::ENTRIES_PER_HELPER);
    if (helpers < 2) {
        (void)checkChunks(&checks);
        return;
    }
    sigset_t all, previous;
    sigfillset(&all);
    if (pthread_sigmask(SIG_BLOCK, &all, &previous) != 0) return;  // all left to finishChecks()
    for (size_t i = 0; i < helpers; ++i)
        checks.started[i] = pthread_create(&checks.helpers[i], nullptr, checkChunks, &checks) == 0;
    (void)pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void finishChecks(PermissionChecks& checks) {
    (void)checkChunks(&checks);
    for (size_t i = 0; i < PermissionChecks::MAX_HELPERS; ++i)
        if (checks.started[i]) (void)pthread_join(checks.helpers[i], nullptr);
}

bool readHostEntries(const std::string& dirPath, DirectoryKey& key, std::vector<HostEntry>& out,
                     bool withAttributes) {
    int dirFd = open(dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return false;
    struct stat dirStat {};
    DIR* dir = fstat(dirFd, &dirStat) == 0 ? fdopendir(dirFd) : nullptr;
    if (!dir) {
        close(dirFd);
        return false;
    }
    key = {dirStat.st_dev, dirStat.st_ino};
    std::vector<HostEntry> read;
    while (const dirent* d = readdir(dir)) {
        if (d->d_name[0] == '.' && (d->d_name[1] == 0 || (d->d_name[1] == '.' && d->d_name[2] == 0))) continue;
        HostEntry e{d->d_name, d->d_type == DT_REG || d->d_type == DT_DIR, d->d_type == DT_DIR, false};
        if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
            struct stat st {};
            bool known = fstatat(dirFd, d->d_name, &st, 0) == 0;
            e.listable = known && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
            e.directory = known && S_ISDIR(st.st_mode);
        }
        read.push_back(std::move(e));
    }
    // The entries are put in name order while their files are checked: both
    // only read the entries.
    PermissionChecks checks;
    std::vector<uint8_t> readOnly(withAttributes ? read.size() : 0);
    if (withAttributes) startChecks(checks, dirFd, read, readOnly.data());
    std::vector<uint32_t> order(read.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&read](uint32_t a, uint32_t b) { return read[a].name < read[b].name; });
    finishChecks(checks);
    closedir(dir);
    out.reserve(out.size() + read.size());
    for (uint32_t i : order) {
        if (withAttributes) read[i].readOnly = readOnly[i] != 0;
        out.push_back(std::move(read[i]));
    }
    return true;
}

void claim(DirectoryNames& names, const std::string& host, const std::string& shown, bool alias) {
    names.shownByHost[host] = shown;
    names.hostByShown[shown] = host;
    if (alias) names.hostByAliasUpper[shown] = host;
}

// Every name an alias must not take, in upper case: the names given out and
// the own names of all entries, listable or not. Only names that could be
// an alias count: at most 12 bytes, with a '~' in them.
std::set<std::string> takenNames(const DirectoryNames& names, const std::vector<HostEntry>& entries) {
    std::set<std::string> taken;
    for (const auto& [shown, host] : names.hostByShown)
        if (shown.find('~') != std::string::npos) taken.insert(upperAscii(shown));
    std::string own;
    for (const HostEntry& e : entries)
        if (e.name.find('~') != std::string::npos && e.name.size() <= 4 * SHOWN_NAME_MAX && shownForm(e.name, own) &&
            own.size() <= SHOWN_NAME_MAX)
            taken.insert(upperAscii(own));
    return taken;
}

// Gives every listable entry its shown name: the one it had, else its own
// where that is free, else a new alias, handed out in name order.
//
// With `only`, names just that entry, as naming them all would have, and no
// other: the aliases of the entries before it are worked out, not kept. A
// later naming of them all then gives each the name it would have had, since
// the one kept is an alias none of them could take before it was given.
void nameEntries(DirectoryNames& names, const std::vector<HostEntry>& entries, const std::string* only = nullptr) {
    std::vector<const HostEntry*> needAlias;
    for (const HostEntry& e : entries) {
        if (!e.listable || names.shownByHost.count(e.name)) continue;
        std::string own;
        if (shownForm(e.name, own) && own.size() <= SHOWN_NAME_MAX && !names.hostByShown.count(own)) {
            if (!only || *only == e.name) claim(names, e.name, own, false);
        } else {
            needAlias.push_back(&e);
        }
    }
    if (needAlias.empty() || (only && names.shownByHost.count(*only))) return;
    std::set<std::string> taken = takenNames(names, entries);
    AliasNumbers numbers;
    for (const HostEntry* e : needAlias) {
        std::string alias = makeAlias(e->name, taken, &numbers);
        taken.insert(alias);
        if (!only) {
            claim(names, e->name, alias, true);
        } else if (*only == e->name) {
            claim(names, e->name, alias, true);
            return;
        }
    }
}

// The names of a directory named before, or null.
DirectoryNames* namesIfNamed(const DirectoryKey& key) {
    auto named = namesByDirectory.find(key);
    return named == namesByDirectory.end() ? nullptr : &named->second;
}

// The host entry a shown name was given to: exactly that name, or an alias
// in any case.
const std::string* hostOfShown(const DirectoryNames& names, const std::string& shown) {
    auto exact = names.hostByShown.find(shown);
    if (exact != names.hostByShown.end()) return &exact->second;
    auto alias = names.hostByAliasUpper.find(upperAscii(shown));
    return alias != names.hostByAliasUpper.end() ? &alias->second : nullptr;
}

DirectoryNames* namesOf(const std::string& dirPath, std::vector<HostEntry>& entries, bool withAttributes) {
    DirectoryKey key{};
    if (!readHostEntries(dirPath, key, entries, withAttributes)) return nullptr;
    DirectoryNames& names = namesByDirectory[key];
    nameEntries(names, entries);
    return &names;
}

}  // namespace

bool listDirectory(const std::string& dirPath, std::vector<ListedEntry>& out, bool withAttributes) {
    std::vector<HostEntry> entries;
    DirectoryNames* names = namesOf(dirPath, entries, withAttributes);
    if (!names) return false;
    out.reserve(out.size() + entries.size());
    for (HostEntry& e : entries) {
        if (!e.listable) continue;
        const std::string& shown = names->shownByHost[e.name];
        // Names beginning with '.' are the host's hidden files.
        uint8_t attributes = (e.directory ? FILE_DIRECTORY : 0) | (e.name[0] == '.' ? FILE_HIDDEN : 0) |
                             (e.readOnly ? FILE_READ_ONLY : 0);
        out.push_back({std::move(e.name), shown, e.directory, attributes});
    }
    return true;
}

bool knownShownName(const std::string& dirPath, const std::string& host, std::string& shown) {
    struct stat dirStat {};
    bool known = stat(dirPath.c_str(), &dirStat) == 0;
    DirectoryNames* named = known ? namesIfNamed({dirStat.st_dev, dirStat.st_ino}) : nullptr;
    // A name once given stays the entry's for the run.
    if (named) {
        auto given = named->shownByHost.find(host);
        if (given != named->shownByHost.end()) {
            shown = given->second;
            return true;
        }
    }
    bool fresh = known && !named;
    // Naming a directory for the first time gives every entry that can be
    // shown its own name.
    if (fresh && shownForm(host, shown) && shown.size() <= SHOWN_NAME_MAX) return true;
    shown.clear();
    if (!fresh) return false;
    // Any other gets the alias that naming them all would give it; the others
    // are named when the directory is first listed.
    std::vector<HostEntry> entries;
    DirectoryKey key{};
    if (!readHostEntries(dirPath, key, entries, false)) return false;
    DirectoryNames& names = namesByDirectory[key];
    nameEntries(names, entries, &host);
    auto given = names.shownByHost.find(host);
    if (given == names.shownByHost.end()) return false;
    shown = given->second;
    return true;
}

std::string hostNameFor(const std::string& dirPath, const std::string& shown, std::string* canonical) {
    if (canonical) canonical->clear();
    // Every alias holds a '~', and no two host names are shown alike: a name
    // without one stands for the entry of that very name, if any, and only
    // the name it is shown under needs the directory read.
    if (!canonical && shown.find('~') == std::string::npos) return hostFormOf(shown);
    // A name given out before leads back to its entry without a listing:
    // what a listing adds never changes it.
    struct stat dirStat {};
    if (DirectoryNames* named =
            stat(dirPath.c_str(), &dirStat) == 0 ? namesIfNamed({dirStat.st_dev, dirStat.st_ino}) : nullptr) {
        if (const std::string* host = hostOfShown(*named, shown)) {
            if (canonical) *canonical = named->shownByHost[*host];
            return *host;
        }
    }
    std::vector<HostEntry> entries;
    DirectoryNames* names = namesOf(dirPath, entries, false);
    if (names) {
        if (const std::string* host = hostOfShown(*names, shown)) {
            if (canonical) *canonical = names->shownByHost[*host];
            return *host;
        }
    }
    std::string host = hostFormOf(shown);
    if (names && canonical) {
        auto known = names->shownByHost.find(host);
        if (known != names->shownByHost.end()) *canonical = known->second;
    }
    return host;
}

std::string shortNameFor(const std::string& dirPath, const std::string& host) {
    std::vector<HostEntry> entries;
    DirectoryNames* names = namesOf(dirPath, entries, false);
    if (!names) return {};
    auto shown = names->shownByHost.find(host);
    if (shown == names->shownByHost.end()) return {};
    if (names->hostByAliasUpper.count(shown->second)) return shown->second;
    auto spare = names->spareAliasByHost.find(host);
    if (spare != names->spareAliasByHost.end()) return spare->second;
    std::string alias = makeAlias(host, takenNames(*names, entries));
    names->spareAliasByHost[host] = alias;
    names->hostByShown[alias] = host;
    names->hostByAliasUpper[alias] = host;
    return alias;
}

void forgetNames() { namesByDirectory.clear(); }

}  // namespace dos_host
