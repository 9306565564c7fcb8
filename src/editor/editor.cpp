// Not built yet: start-up, main loop and text window.
#include "editor/editor.h"
EditorState editor;
void start() { for (;;) {} }
void startEditor() {}
void runMainLoop() { for (;;) {} }
void dispatchKey(KeyEvent, ShiftState) {}
void refreshText() {}
void paintWindow(unsigned, unsigned) {}
void placeCursor() {}
void newDocument() {}
