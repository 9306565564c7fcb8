// Not built yet: the program's key source and display.
#include <cstdlib>
#include "console/console.h"
KeyEvent readKey() { std::exit(0); }
ShiftState readShiftState() { return 0; }
bool isMonochrome() { return false; }
void consoleFarewell(const uint8_t*, size_t) {}
void consoleExit(int status) { std::exit(status); }
