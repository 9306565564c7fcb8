// Not built yet: host system services.
#include "console/dos.h"
#include <cstdlib>
uint8_t transferArea[128];
int getCurrentDrive() { return 2; }
void selectDrive(int) {}
// Gives the empty string and reports success; only out[0] is written, so the other 64 bytes keep
// what they held.
bool getCurrentDirectory(char out[65]) { out[0] = 0; return true; }
void changeDirectory(const char*) {}
bool findFirst(const char*, uint8_t) { return false; }
bool findNext() { return false; }
FileHandle openFile(const char*) { return NO_FILE; }
FileHandle createFile(const char*) { return NO_FILE; }
FileHandle createNewFile(const char*) { return NO_FILE; }
int readFile(FileHandle, uint8_t*, int) { return -1; }
bool rewindFile(FileHandle) { return false; }
bool writeFile(FileHandle, const uint8_t*, int) { return false; }
bool commitFile(FileHandle) { return false; }
void closeFile(FileHandle) {}
void printMessage(const char*) {}
// std::exit() runs the atexit handlers and destroys static objects, but does not unwind the
// callers' locals, and it never returns.
void terminate() { std::exit(0); }
void mapDriveForTests(char, const char*) {}
void resetDosForTests() {}
