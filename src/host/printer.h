// The standard printer device behind handle 4: bytes written to it are kept
// until flushPrinter() sends them as one job.
#pragma once

#include <cstdint>

bool printerWrite(const uint8_t* bytes, int count);

// For tests: the printer opens the library `soname` instead of libcups from
// its next print on (nullptr: libcups again); `soname` must outlive that.
void usePrinterLibraryForTests(const char* soname);
