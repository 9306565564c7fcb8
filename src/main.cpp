#include "editor/editor.h"
int main() { start(); }
