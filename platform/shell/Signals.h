#pragma once
// Being told to end: SIGTERM (a shutdown, `kill`), SIGINT (Ctrl+C in the
// terminal that started the program) and SIGHUP (that terminal closing).
#include <functional>

// From now on those signals no longer end the program outright: each one
// runs `handler` from the event loop, as an ordinary event, once the signal
// has arrived. A later call replaces the handler.
void OnTerminationSignal(std::function<void()> handler);
