// Not built yet: the Shift-Ctrl line and block commands.
#include "blocks/blocks.h"
void runBlockCommand(uint8_t) {}
