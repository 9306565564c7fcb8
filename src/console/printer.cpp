// Not built yet: the printer through CUPS.
#include "console/printer.h"
#include "console/dos.h"
uint8_t printerStatus() { return PRINTER_IO_ERROR; }
bool flushPrinter() { return false; }
bool printerWrite(const uint8_t*, int) { return false; }
