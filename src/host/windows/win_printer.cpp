// The standard printer device on Windows: the default printer, through the
// spooler.
//
// Bytes written to the printer handle are kept until flushPrinter() sends
// them as one job of the RAW data type: the printer receives the document's
// own code page 437 bytes with CR LF after each line, as a PC's printer port
// did.
//
// The spooler's library is loaded on the first print, not linked: it brings
// the window system's libraries with it, and a console program that has
// those loaded is no longer told of log-off and shutdown, which keep the
// document.
#include "host/windows/win_paths.h"

#include <winspool.h>

#include <string>
#include <vector>

#include "host/dos.h"
#include "host/printer.h"

namespace {

// Status byte of a ready printer: not busy, selected.
constexpr uint8_t PRINTER_READY = 0x90;
constexpr DWORD NOT_READY = PRINTER_STATUS_PAUSED | PRINTER_STATUS_ERROR | PRINTER_STATUS_OFFLINE |
                            PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_NOT_AVAILABLE |
                            PRINTER_STATUS_PENDING_DELETION | PRINTER_STATUS_USER_INTERVENTION;

std::vector<uint8_t> pending;

// The spooler's entry points this file uses, found once in winspool.drv.
struct Spooler {
    decltype(&::GetDefaultPrinterW) getDefaultPrinter;
    decltype(&::OpenPrinterW) openPrinter;
    decltype(&::GetPrinterW) getPrinter;
    decltype(&::ClosePrinter) closePrinter;
    decltype(&::StartDocPrinterW) startDoc;
    decltype(&::StartPagePrinter) startPage;
    decltype(&::WritePrinter) write;
    decltype(&::EndPagePrinter) endPage;
    decltype(&::EndDocPrinter) endDoc;
};

Spooler spooler{};
HMODULE spoolerLibrary = nullptr;

template <typename Function>
bool lookUp(Function& out, const char* name) {
    out = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(spoolerLibrary, name)));
    return out != nullptr;
}

// True once the library is loaded with every entry point found; tried again
// on the next print otherwise.
bool spoolerLoaded() {
    if (spoolerLibrary) return true;
    spoolerLibrary = LoadLibraryW(L"winspool.drv");
    if (!spoolerLibrary) return false;
    if (lookUp(spooler.getDefaultPrinter, "GetDefaultPrinterW") && lookUp(spooler.openPrinter, "OpenPrinterW") &&
        lookUp(spooler.getPrinter, "GetPrinterW") && lookUp(spooler.closePrinter, "ClosePrinter") &&
        lookUp(spooler.startDoc, "StartDocPrinterW") && lookUp(spooler.startPage, "StartPagePrinter") &&
        lookUp(spooler.write, "WritePrinter") && lookUp(spooler.endPage, "EndPagePrinter") &&
        lookUp(spooler.endDoc, "EndDocPrinter"))
        return true;
    FreeLibrary(spoolerLibrary);
    spoolerLibrary = nullptr;
    return false;
}

bool defaultPrinter(std::wstring& name) {
    DWORD size = 0;
    spooler.getDefaultPrinter(nullptr, &size);
    if (size == 0) return false;
    name.assign(size, L'\0');
    if (!spooler.getDefaultPrinter(name.data(), &size)) return false;
    name.resize(size > 0 ? size - 1 : 0);
    return !name.empty();
}

HANDLE openDefaultPrinter() {
    if (!spoolerLoaded()) return nullptr;
    std::wstring name;
    HANDLE printer = nullptr;
    if (!defaultPrinter(name) || !spooler.openPrinter(name.data(), &printer, nullptr)) return nullptr;
    return printer;
}

bool printerReady(HANDLE printer) {
    DWORD size = 0;
    spooler.getPrinter(printer, 2, nullptr, 0, &size);
    if (size == 0) return false;
    std::vector<BYTE> info(size);
    if (!spooler.getPrinter(printer, 2, info.data(), size, &size)) return false;
    return (reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->Status & NOT_READY) == 0;
}

bool sendJob(HANDLE printer) {
    wchar_t document[] = L"quire";
    wchar_t dataType[] = L"RAW";
    DOC_INFO_1W doc{document, nullptr, dataType};
    if (spooler.startDoc(printer, 1, reinterpret_cast<BYTE*>(&doc)) == 0) return false;
    bool sent = spooler.startPage(printer);
    for (size_t done = 0; sent && done < pending.size();) {
        DWORD written = 0;
        DWORD piece = pending.size() - done > 0x100000 ? 0x100000 : static_cast<DWORD>(pending.size() - done);
        sent = spooler.write(printer, pending.data() + done, piece, &written) && written > 0;
        done += written;
    }
    sent = spooler.endPage(printer) && sent;
    return spooler.endDoc(printer) && sent;
}

}  // namespace

uint8_t printerStatus() {
    HANDLE printer = openDefaultPrinter();
    if (!printer) return PRINTER_IO_ERROR;
    bool ready = printerReady(printer);
    spooler.closePrinter(printer);
    return ready ? PRINTER_READY : PRINTER_IO_ERROR;
}

bool printerWrite(const uint8_t* bytes, int count) {
    if (count > 0) pending.insert(pending.end(), bytes, bytes + count);
    return true;
}

bool flushPrinter() {
    if (pending.empty()) return true;
    HANDLE printer = openDefaultPrinter();
    bool sent = printer && sendJob(printer);
    if (printer) spooler.closePrinter(printer);
    pending.clear();
    return sent;
}
