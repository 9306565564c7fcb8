// The standard printer device behind handle 4: bytes written to it are kept
// until flushPrinter() sends them as one job.
#pragma once

#include <cstdint>

bool printerWrite(const uint8_t* bytes, int count);
