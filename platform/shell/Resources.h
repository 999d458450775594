#pragma once
// What the program may take from the system: memory (its address space, as
// `ulimit -v` sets it) and file descriptors (`ulimit -n`). Running out ends
// the program with one clear line and exit status 1, as a lost display does,
// never an abort or a hang; and what it opens later only opens when there is
// room for it.
//
// Qt gives every thread it starts a descriptor of its own and a stack, and
// a thread it cannot start (or one it starts without a descriptor) hangs or
// kills the program. Its painting threads are therefore held to the room
// that is left once the windows are open.
#include <string>

// Call first thing in main, before the application object is made: a
// failed allocation from then on ends the program; the descriptor limit is
// raised as far as the hard limit lets it; and with too little of either to
// open the windows the program ends here.
void WatchResources(const std::string& program);

// Call once the main window is made: holds Qt's painting threads to the room
// that is left, so that at least the help viewer can still be opened.
void BudgetPaintingThreads();

// Why a window as large as the help viewer cannot be shown now (`made`:
// it exists already), for the user to read; empty when it can.
std::string ShortOfResourcesForWindow(bool made);
