// The marked block of whole lines and the Shift-Ctrl line commands.
#pragma once

#include <cstdint>

// Every key read with Ctrl and a Shift held comes here by its scan code;
// keys that are not one of the nine commands do nothing.
void runBlockCommand(uint8_t scan);
