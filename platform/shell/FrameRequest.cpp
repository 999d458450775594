#include "platform/shell/FrameRequest.h"

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include "platform/shell/XConnection.h"

namespace {
// The longest the user-interface thread waits for the window manager.
constexpr std::chrono::milliseconds kAnswerWithin{100};
constexpr std::chrono::microseconds kAskEvery{200};

// Whether the window manager lists `atom` among what it supports.
bool Supports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t supported, xcb_atom_t atom) {
  constexpr uint32_t kMostAtoms = 4096;
  const auto reply =
      Answer<xcb_get_property_reply_t>(c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, kMostAtoms));
  if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  for (int i = 0; i < count; ++i)
    if (atoms[i] == atom) return true;
  return false;
}

// The frame's left, right, top and bottom widths, once the window manager
// has written them on the window.
std::optional<QMargins> Extents(xcb_connection_t* c, xcb_window_t window, xcb_atom_t extents) {
  const auto reply =
      Answer<xcb_get_property_reply_t>(c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4));
  if (!reply || reply->format != 32 || reply->type != XCB_ATOM_CARDINAL ||
      xcb_get_property_value_length(reply.get()) != 16)
    return std::nullopt;
  const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  constexpr uint32_t kWidest = 1000;  // anything wider is no frame
  for (int i = 0; i < 4; ++i)
    if (v[i] > kWidest) return std::nullopt;
  return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

void SendRequest(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t request) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = request;
  // Window managers listen on the root with these masks.
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(c);
}

QMargins InLogicalPixels(const QMargins& m, qreal ratio) {
  if (ratio <= 0 || ratio == 1) return m;
  return QMargins(qRound(m.left() / ratio), qRound(m.top() / ratio), qRound(m.right() / ratio),
                  qRound(m.bottom() / ratio));
}

// The question sent ahead of the window's showing, if one was: the window,
// its native window then, and the property the answer comes in.
struct Asked {
  QPointer<QWidget> window;
  xcb_window_t id = XCB_WINDOW_NONE;
  // What the window manager draws the frame by: a window that can be resized
  // gets handles, a dialog no buttons to maximize. The size limits themselves
  // do not count, only whether a side can be resized at all.
  Qt::WindowFlags flags;
  QSize minimum, maximum;
  xcb_atom_t extents = XCB_ATOM_NONE;
  std::chrono::steady_clock::time_point deadline;

  bool StillFor(const QWidget* w, xcb_window_t native) const {
    return window == w && id == native && flags == w->windowFlags() &&
           FixedIn(minimum, maximum) == FixedIn(w->minimumSize(), w->maximumSize());
  }
  // Which of its sides the window manager may not change.
  static std::pair<bool, bool> FixedIn(const QSize& least, const QSize& most) {
    return {least.width() == most.width(), least.height() == most.height()};
  }
};
std::optional<Asked> g_asked;

// Asks the window manager for the frame of `window`, a top-level window not
// on the screen: the property its answer will come in, or nothing where it
// takes no such question.
std::optional<xcb_atom_t> Ask(xcb_connection_t* c, QWidget* window) {
  const auto id = static_cast<xcb_window_t>(window->winId());
  // All asked at once: one wait for the server, not four.
  const auto tree = xcb_query_tree(c, id);
  const auto requestCookie = AskAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
  const auto extentsCookie = AskAtom(c, "_NET_FRAME_EXTENTS");
  const auto supportedCookie = AskAtom(c, "_NET_SUPPORTED");
  const auto treeReply = Answer<xcb_query_tree_reply_t>(c, tree);
  const xcb_window_t root = treeReply ? treeReply->root : xcb_window_t{XCB_WINDOW_NONE};
  const xcb_atom_t request = AtomFrom(c, requestCookie);
  const xcb_atom_t extents = AtomFrom(c, extentsCookie);
  const xcb_atom_t supported = AtomFrom(c, supportedCookie);
  if (!root || !request || !extents || !supported || !Supports(c, root, supported, request)) return std::nullopt;
  // What an earlier showing left on the window is no answer to this request.
  xcb_delete_property(c, id, extents);
  SendRequest(c, root, id, request);
  return extents;
}

bool Askable(xcb_connection_t* c, const QWidget* window) {
  return c && window && window->isWindow() && !window->isVisible();
}
}  // namespace

void AskFrameAhead(QWidget* window) {
  xcb_connection_t* c = ToolkitConnection();
  if (!Askable(c, window)) return;
  g_asked.reset();
  if (const auto extents = Ask(c, window))
    g_asked = Asked{window,
                    static_cast<xcb_window_t>(window->winId()),
                    window->windowFlags(),
                    window->minimumSize(),
                    window->maximumSize(),
                    *extents,
                    std::chrono::steady_clock::now() + kAnswerWithin};
}

std::optional<QMargins> AskFrame(QWidget* window, const std::function<void()>& meanwhile) {
  // The work to do meanwhile is done whatever the answer.
  struct Meanwhile {
    const std::function<void()>& work;
    bool done = false;
    void Do() {
      if (!done && work) work();
      done = true;
    }
    ~Meanwhile() { Do(); }
  } other{meanwhile};
  xcb_connection_t* c = ToolkitConnection();
  std::optional<Asked> ahead;
  ahead.swap(g_asked);
  if (!Askable(c, window)) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window->winId());
  xcb_atom_t extents = XCB_ATOM_NONE;
  auto deadline = std::chrono::steady_clock::now() + kAnswerWithin;
  // Asked ahead for this very native window, framed the same since: the
  // answer may be in already.
  if (ahead && ahead->StillFor(window, id)) {
    extents = ahead->extents;
    deadline = ahead->deadline;
  } else if (const auto asked = Ask(c, window)) {
    extents = *asked;
  } else {
    return std::nullopt;
  }
  other.Do();
  for (;;) {
    if (auto frame = Extents(c, id, extents)) return InLogicalPixels(*frame, window->devicePixelRatioF());
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kAskEvery);
  }
}
