// The standard printer device on Windows: the default printer, through the
// spooler.
//
// Bytes written to the printer handle are kept until flushPrinter() sends
// them as one job of the RAW data type: the printer receives the document's
// own code page 437 bytes with CR LF after each line, as a PC's printer port
// did.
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

bool defaultPrinter(std::wstring& name) {
    DWORD size = 0;
    GetDefaultPrinterW(nullptr, &size);
    if (size == 0) return false;
    name.assign(size, L'\0');
    if (!GetDefaultPrinterW(name.data(), &size)) return false;
    name.resize(size > 0 ? size - 1 : 0);
    return !name.empty();
}

HANDLE openDefaultPrinter() {
    std::wstring name;
    HANDLE printer = nullptr;
    if (!defaultPrinter(name) || !OpenPrinterW(name.data(), &printer, nullptr)) return nullptr;
    return printer;
}

bool printerReady(HANDLE printer) {
    DWORD size = 0;
    GetPrinterW(printer, 2, nullptr, 0, &size);
    if (size == 0) return false;
    std::vector<BYTE> info(size);
    if (!GetPrinterW(printer, 2, info.data(), size, &size)) return false;
    return (reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->Status & NOT_READY) == 0;
}

bool sendJob(HANDLE printer) {
    wchar_t document[] = L"quire";
    wchar_t dataType[] = L"RAW";
    DOC_INFO_1W doc{document, nullptr, dataType};
    if (StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&doc)) == 0) return false;
    bool sent = StartPagePrinter(printer);
    for (size_t done = 0; sent && done < pending.size();) {
        DWORD written = 0;
        DWORD piece = pending.size() - done > 0x100000 ? 0x100000 : static_cast<DWORD>(pending.size() - done);
        sent = WritePrinter(printer, pending.data() + done, piece, &written) && written > 0;
        done += written;
    }
    sent = EndPagePrinter(printer) && sent;
    return EndDocPrinter(printer) && sent;
}

}  // namespace

uint8_t printerStatus() {
    HANDLE printer = openDefaultPrinter();
    if (!printer) return PRINTER_IO_ERROR;
    bool ready = printerReady(printer);
    ClosePrinter(printer);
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
    if (printer) ClosePrinter(printer);
    pending.clear();
    return sent;
}
