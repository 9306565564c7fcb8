// The standard printer device: the system's default CUPS destination.
//
// Bytes written to the printer handle are kept, already turned from code
// page 437 into UTF-8, until flushPrinter() sends them as one plain-text job.
// Every exchange with the scheduler uses a connection of our own with short
// time-outs, so that a scheduler that is gone or hangs costs the editor a few
// seconds and an ERROR banner, never a hang.
//
// libcups is opened by its soname on the first print, not linked: linking it
// maps some thirty libraries (Kerberos, GnuTLS, Avahi, D-Bus ...) on every
// start, and most runs never print. A machine without it can still edit; its
// prints show the ERROR banner.
#include "host/printer.h"

#include <cups/cups.h>
#include <dlfcn.h>

#include <array>
#include <cstring>
#include <string>

#include "console/cp437.h"
#include "console/utf8.h"
#include "host/dos.h"

namespace {

constexpr const char* CUPS_SONAME = "libcups.so.2";

// The libcups entry points this file uses, found once in the opened library.
struct CupsLibrary {
    decltype(&::cupsServer) server;
    decltype(&::ippPort) port;
    decltype(&::cupsEncryption) encryption;
    decltype(&::httpConnect2) connect;
    decltype(&::httpSetTimeout) setTimeout;
    decltype(&::httpClose) close;
    decltype(&::cupsGetNamedDest) getNamedDest;
    decltype(&::cupsGetOption) getOption;
    decltype(&::cupsFreeDests) freeDests;
    decltype(&::cupsCreateJob) createJob;
    decltype(&::cupsStartDocument) startDocument;
    decltype(&::cupsWriteRequestData) writeRequestData;
    decltype(&::cupsFinishDocument) finishDocument;
    decltype(&::cupsCancelJob2) cancelJob;
};

const char* librarySoname = CUPS_SONAME;
void* libraryHandle = nullptr;
CupsLibrary cups{};

template <typename Function>
bool lookUp(Function& out, const char* symbol) {
    out = reinterpret_cast<Function>(dlsym(libraryHandle, symbol));
    return out != nullptr;
}

bool lookUpAll() {
    return lookUp(cups.server, "cupsServer") && lookUp(cups.port, "ippPort") &&
           lookUp(cups.encryption, "cupsEncryption") && lookUp(cups.connect, "httpConnect2") &&
           lookUp(cups.setTimeout, "httpSetTimeout") && lookUp(cups.close, "httpClose") &&
           lookUp(cups.getNamedDest, "cupsGetNamedDest") && lookUp(cups.getOption, "cupsGetOption") &&
           lookUp(cups.freeDests, "cupsFreeDests") && lookUp(cups.createJob, "cupsCreateJob") &&
           lookUp(cups.startDocument, "cupsStartDocument") &&
           lookUp(cups.writeRequestData, "cupsWriteRequestData") &&
           lookUp(cups.finishDocument, "cupsFinishDocument") && lookUp(cups.cancelJob, "cupsCancelJob2");
}

// True once the library is open with every entry point found. A library that
// cannot be opened (or lacks an entry point) is tried again on the next
// print, so that installing it while the editor runs is enough.
bool cupsLoaded() {
    if (libraryHandle) return true;
    libraryHandle = dlopen(librarySoname, RTLD_NOW | RTLD_LOCAL);
    if (!libraryHandle) return false;
    if (lookUpAll()) return true;
    dlclose(libraryHandle);
    libraryHandle = nullptr;
    cups = CupsLibrary{};
    return false;
}

// Status byte of a ready printer: not busy, selected.
constexpr uint8_t PRINTER_READY = 0x90;
constexpr int CONNECT_TIMEOUT_MS = 3000;
constexpr double REPLY_TIMEOUT_SECONDS = 3.0;
constexpr const char* JOB_TITLE = "quire";

std::string pending;  // UTF-8 text of the job being gathered

// Line ends, tabs and form feeds stay themselves so that the printout keeps
// its lines and pages; every other control code prints as the glyph the
// screen shows for it.
constexpr bool keptAsControl(size_t b) { return b == 0x0D || b == 0x0A || b == 0x09 || b == 0x0C; }

constexpr std::array<Utf8Bytes, 256> UTF8_OF_CP437 = [] {
    std::array<Utf8Bytes, 256> t{};
    for (size_t b = 0; b < 256; ++b) t[b] = keptAsControl(b) ? CP437_TEXT_UTF8[b] : CP437_GLYPH_UTF8[b];
    return t;
}();

int giveUp(http_t*, void*) { return 0; }

http_t* connectToScheduler() {
    if (!cupsLoaded()) return nullptr;
    http_t* http = cups.connect(cups.server(), cups.port(), nullptr, AF_UNSPEC, cups.encryption(), 1,
                                CONNECT_TIMEOUT_MS, nullptr);
    if (http) cups.setTimeout(http, REPLY_TIMEOUT_SECONDS, giveUp, nullptr);
    return http;
}

// The default destination if it would take a job now; nullptr otherwise.
cups_dest_t* readyDestination(http_t* http) {
    cups_dest_t* dest = cups.getNamedDest(http, nullptr, nullptr);
    if (!dest) return nullptr;
    const char* state = cups.getOption("printer-state", dest->num_options, dest->options);
    const char* accepting = cups.getOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    bool stopped = state && std::strcmp(state, "5") == 0;
    bool refusing = accepting && std::strcmp(accepting, "false") == 0;
    if (stopped || refusing) {
        cups.freeDests(1, dest);
        return nullptr;
    }
    return dest;
}

bool submitJob(http_t* http, const cups_dest_t* dest) {
    int job = cups.createJob(http, dest->name, JOB_TITLE, 0, nullptr);
    if (job <= 0) return false;
    bool sent = cups.startDocument(http, dest->name, job, JOB_TITLE, CUPS_FORMAT_TEXT, 1) == HTTP_STATUS_CONTINUE &&
                cups.writeRequestData(http, pending.data(), pending.size()) == HTTP_STATUS_CONTINUE;
    // Finishing also reads the scheduler's answer to a failed write.
    bool finished = cups.finishDocument(http, dest->name) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    if (sent && finished) return true;
    cups.cancelJob(http, dest->name, job, 0);
    return false;
}

}  // namespace

uint8_t printerStatus() {
    http_t* http = connectToScheduler();
    if (!http) return PRINTER_IO_ERROR;
    cups_dest_t* dest = readyDestination(http);
    cups.close(http);
    if (!dest) return PRINTER_IO_ERROR;
    cups.freeDests(1, dest);
    return PRINTER_READY;
}

void usePrinterLibraryForTests(const char* soname) {
    if (libraryHandle) dlclose(libraryHandle);
    libraryHandle = nullptr;
    cups = CupsLibrary{};
    librarySoname = soname ? soname : CUPS_SONAME;
}

bool printerWrite(const uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) pending.append(UTF8_OF_CP437[bytes[i]].bytes, UTF8_OF_CP437[bytes[i]].length);
    return true;
}

bool flushPrinter() {
    if (pending.empty()) return true;
    bool sent = false;
    if (http_t* http = connectToScheduler()) {
        if (cups_dest_t* dest = readyDestination(http)) {
            sent = submitJob(http, dest);
            cups.freeDests(1, dest);
        }
        cups.close(http);
    }
    pending.clear();
    return sent;
}
