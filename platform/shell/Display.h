#pragma once
// The program's tie to the display. A display that cannot be opened (or
// the toolkit's plugin for it that is not installed), or one that goes away
// while the program runs, ends the program at once with one clear line on
// standard error and exit status 1: never an abort, never a crash in the
// middle of taking windows down that no longer exist.
#include <string>

// Call first thing in main, before the application object is made.
void WatchDisplay(const std::string& program);
// Call once the application object is made: the display is open.
void DisplayOpened();
