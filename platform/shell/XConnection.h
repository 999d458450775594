#pragma once
// The toolkit's own connection to the X server, for what the shell asks of
// the window manager directly, and the small pieces each such question uses.
#include <xcb/xcb.h>

#include <chrono>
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

// The longest the thread that asks waits for one answer of the X server: a
// server that has not answered by then is taken to have none.
inline constexpr std::chrono::milliseconds kXAnswerWithin{1000};

// The reply to the request numbered `sequence`, waited for kXAnswerWithin at
// most; nullptr where the server answered with an error (it goes no further)
// or not in time. The caller frees it.
void* BoundedReply(xcb_connection_t* c, unsigned int sequence);

// The reply to the request behind `cookie`, as BoundedReply has it.
template <typename Reply, typename Cookie>
XReply<Reply> Answer(xcb_connection_t* c, Cookie cookie) {
  return OwnReply(static_cast<Reply*>(BoundedReply(c, cookie.sequence)));
}

// An atom asked for by name; several can be asked before any answer is read.
xcb_intern_atom_cookie_t AskAtom(xcb_connection_t* c, const char* name);
// The atom asked for, or XCB_ATOM_NONE where the server gave none.
xcb_atom_t AtomFrom(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie);
