// Not built yet: menu bar, separator, status line, ERROR banner.
#include "editor/editor.h"
void drawFrame() {}
void setModeIndicator(bool) {}
void drawStatus() {}
void showError() {}
