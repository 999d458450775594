/*
 * Borrows the toolkit's X connection and reads replies on it within a time limit. AskAtom only
 * queues a request; AtomFrom collects its answer through BoundedReply, which alternates between
 * checking and short sleeps.
 */
#include "platform/shell/XConnection.h"

#include <poll.h>
#include <xcb/xcbext.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstring>

xcb_connection_t* ToolkitConnection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_intern_atom_cookie_t AskAtom(xcb_connection_t* c, const char* name) {
  return xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
}

void* BoundedReply(xcb_connection_t* c, unsigned int sequence) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + kXAnswerWithin;
  // A request still in the output buffer would get no answer, however long the loop waits.
  xcb_flush(c);
  for (;;) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // Reads what the server sent, unless the toolkit's reader is at it.
    if (xcb_poll_for_reply(c, sequence, &reply, &error)) {
      std::free(error);
      return reply;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      // Has xcb drop the reply if it comes later, as nobody would collect it.
      xcb_discard_reply(c, sequence);
      return nullptr;
    }
    // Woken by the server's next bytes, or soon after the toolkit's reader took them.
    pollfd readable{xcb_get_file_descriptor(c), POLLIN, 0};
    // Bytes the other reader already took cannot wake this poll, so it sleeps 2 ms with 1000 left,
    // and 1 with 1 left.
    poll(&readable, 1, static_cast<int>(std::min<long long>(left.count(), 2)));
  }
}

xcb_atom_t AtomFrom(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
  const auto reply = Answer<xcb_intern_atom_reply_t>(c, cookie);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}
