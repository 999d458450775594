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
// tried before it opens, and a reserve of descriptors taken once the
// windows are open is handed back to it.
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
// before the application object was: starts the one painting thread,
// notes what opening a window took of
// the address space here, and takes the reserve of descriptors the help
// viewer is given: for its file and one file more read on the way.
void HoldReserve(std::size_t inUseBeforeWindows);

// Hands the reserve back for as long as it lives, for the work of a window
// as large as the help viewer, and takes it again after. Whether the work
// fits is tried: the descriptors taken once more, and as much address space
// as the first window took mapped and let go.
class ReserveHandedBack {
 public:
  ReserveHandedBack();
  ~ReserveHandedBack();
  ReserveHandedBack(const ReserveHandedBack&) = delete;
  ReserveHandedBack& operator=(const ReserveHandedBack&) = delete;
  // Why there is not room for that work now, for the user to read; empty
  // when there is.
  const std::string& Short() const { return short_; }

 private:
  std::string short_;
};
