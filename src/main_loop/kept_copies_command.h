// `--recover` and `--recover N`, for each program that has them.
#pragma once

#include "main_loop/command_line.h"

// `--recover`: every copy of unsaved text the state directory keeps,
// numbered, newest first, on standard output. Returns the exit status: 0,
// or 1 (with a line on standard error) when the directory cannot be read.
int listKeptCopiesCommand(const CommandLine& line);
// `--recover N`: sets `line` up to edit copy N's document with the copy's
// text. 0 when it is set up, else the exit status after one line on
// standard error (1: the directory cannot be read; 2: no such copy, one
// that does not say whose it is, or one older than its document's file).
int chooseKeptCopy(CommandLine& line);
