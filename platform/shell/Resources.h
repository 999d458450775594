#pragma once
// What the program may take from the system: memory (its address space, as
// `ulimit -v` or `prlimit --as` sets it) and file descriptors (`ulimit -n`,
// `prlimit --nofile`), at start or lowered while it runs. Running out ends
// the program with one clear line and exit status 1, as a lost display
// does, never an abort, a trap or a hang; the help viewer only opens when
// what it needs could be handed to it.
//
// Nothing here guesses what a library needs. The toolkit is kept from the
// two things it cannot take back: a thread started later (each takes a
// descriptor and a stack, and one that cannot have them ends the process)
// and a descriptor the X server sends (one that finds no free slot is lost,
// and the toolkit waits for it for good). What the help viewer needs is
// tried before it opens.
#include <cstddef>
#include <string>

// Call first thing in main, before the application object is made: a
// failed allocation, or a library's fatal error, from then on ends the
// program with one line; the descriptor limit is raised as far as the hard
// limit lets it.
void WatchResources(const std::string& program);

// The address space in use now.
std::size_t AddressSpaceInUse();

// Call once the main window is made, with what `AddressSpaceInUse()` said
// before the application object was: notes what opening a window took of
// the address space here, ends the program with one line when as much
// again cannot be had, and starts the one painting thread.
void WindowsOpened(std::size_t inUseBeforeWindows);

// Why a window as large as the help viewer cannot be shown now, for the
// user to read; empty when it can. Tried: two descriptors (its file and one
// file more read on the way) and as much address space as the first window
// took, each taken and let go.
std::string ShortOfResourcesForWindow();
