#pragma once
// Being told to end: SIGTERM (a shutdown, `kill`), SIGINT (Ctrl+C in the
// terminal that started the program) and SIGHUP (that terminal closing).
// Each ends the program within a second, whatever it is doing.
#include <functional>

// Call first thing in main: from now on each of those signals ends the
// program with status 0 if it has not ended itself (through the handler
// below) within a bound, as when its main thread waits on a peer.
void WatchTerminationSignals();

// Each of those signals runs `handler` from the event loop, as an ordinary
// event, once the signal has arrived. A later call replaces the handler.
void OnTerminationSignal(std::function<void()> handler);
