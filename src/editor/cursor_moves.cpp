// Not built yet: cursor movement and paging.
#include "editor/editor.h"
void cursorUp() {}
void cursorDown() {}
void cursorLeft() {}
void cursorRight() {}
void cursorHome() {}
void cursorEnd() {}
void pageUp() {}
void pageDown() {}
void documentTop() {}
void documentBottom() {}
