#pragma once
// The toolkit's own connection to the X server, for what the shell asks of
// the window manager directly, and the small pieces each such question uses.
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// The toolkit's X connection; nullptr where the display is not X11.
xcb_connection_t* ToolkitConnection();

// A reply from the X server, freed with it.
template <typename Reply>
using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
XReply<Reply> OwnReply(Reply* reply) {
  return XReply<Reply>(reply, &std::free);
}

// An atom asked for by name; several can be asked before any answer is read.
xcb_intern_atom_cookie_t AskAtom(xcb_connection_t* c, const char* name);
// The atom asked for, or XCB_ATOM_NONE where the server gave none.
xcb_atom_t AtomFrom(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie);
