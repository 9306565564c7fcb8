// Not built yet: file name, path and name line.
#include "files/files.h"
FileName fileName;
PathText pathText;
void buildPath() {}
void drawNameLine() {}
