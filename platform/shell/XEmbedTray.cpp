#include "platform/shell/XEmbedTray.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/shell/XConnection.h"

namespace {
// The system tray protocol's one request of a client: embed this window.
constexpr uint32_t kRequestDock = 0;
// XEmbed's flag for a client that wants to be shown once embedded.
constexpr uint32_t kXEmbedMapped = 1;
// The size areas give an icon that says nothing else (the common 22 px).
constexpr uint32_t kIconSize = 22;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  static std::map<std::string, xcb_atom_t> known;
  auto it = known.find(name);
  if (it != known.end()) return it->second;
  const xcb_atom_t atom = AtomFrom(c, AskAtom(c, name));
  if (atom != XCB_ATOM_NONE) known.emplace(name, atom);
  return atom;
}

// The screen the display names, with its number.
xcb_screen_t* DisplayScreen(xcb_connection_t* c, int* number) {
  int screen = 0;
  char* host = nullptr;
  int display = 0;
  if (xcb_parse_display(nullptr, &host, &display, &screen)) std::free(host);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; it.rem; ++i, xcb_screen_next(&it))
    if (i == screen) {
      if (number) *number = screen;
      return it.data;
    }
  return nullptr;
}

// The selection a notification area of the display's screen owns.
xcb_atom_t Selection(xcb_connection_t* c) {
  int number = 0;
  if (!DisplayScreen(c, &number)) return XCB_ATOM_NONE;
  return Atom(c, ("_NET_SYSTEM_TRAY_S" + std::to_string(number)).c_str());
}

xcb_window_t Owner(xcb_connection_t* c) {
  const xcb_atom_t atom = Selection(c);
  if (atom == XCB_ATOM_NONE) return 0;
  const auto reply = Answer<xcb_get_selection_owner_reply_t>(c, xcb_get_selection_owner(c, atom));
  return reply ? reply->owner : 0;
}

// Whether the area asks for icons drawn with an alpha channel (the visual it
// names has 32 bits), so that it shows through where the icon is clear.
bool WantsAlpha(xcb_connection_t* c, xcb_window_t tray) {
  const xcb_atom_t property = Atom(c, "_NET_SYSTEM_TRAY_VISUAL");
  if (property == XCB_ATOM_NONE) return false;
  const auto reply =
      Answer<xcb_get_property_reply_t>(c, xcb_get_property(c, 0, tray, property, XCB_ATOM_VISUALID, 0, 1));
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return false;
  const xcb_visualid_t visual = *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  const xcb_screen_t* screen = DisplayScreen(c, nullptr);
  if (!screen) return false;
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == visual) return d.data->depth == 32;
  return false;
}
// A new notification area says so to the root window's listeners for its
// structure (the MANAGER message): the root's events we get take that in too.
void HearNewAreas(xcb_connection_t* c) {
  static bool heard = false;
  const xcb_screen_t* screen = heard ? nullptr : DisplayScreen(c, nullptr);
  if (!screen) return;
  const auto attributes = Answer<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes(c, screen->root));
  if (!attributes) return;
  heard = true;
  const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  if (mask != attributes->your_event_mask) xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
}
}  // namespace

std::uint32_t XEmbedTrayOwner() {
  xcb_connection_t* c = ToolkitConnection();
  return c ? Owner(c) : 0;
}

TXEmbedIcon::TXEmbedIcon() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint) {
  setAttribute(Qt::WA_AlwaysShowToolTips);
  setAttribute(Qt::WA_QuitOnClose, false);
  // The size the areas give icons, until this one gives it another; where it
  // shows before the area embeds it, off the screen.
  // Areas that embed with a socket (trayer) size it from the window's least size.
  setGeometry(-32000, -32000, kIconSize, kIconSize);
  setMinimumSize(kIconSize, kIconSize);
  QCoreApplication::instance()->installNativeEventFilter(this);
}

TXEmbedIcon::~TXEmbedIcon() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

void TXEmbedIcon::SetIcon(const QIcon& icon) {
  icon_ = icon;
  update();
}

bool TXEmbedIcon::Dock() {
  xcb_connection_t* c = ToolkitConnection();
  const xcb_window_t tray = c ? Owner(c) : 0;
  if (!tray) return false;
  HearNewAreas(c);
  if (!testAttribute(Qt::WA_WState_Created)) setAttribute(Qt::WA_TranslucentBackground, WantsAlpha(c, tray));
  const auto window = static_cast<xcb_window_t>(winId());
  // An area sizes the icon from these when it embeds it (a socket reads the
  // least size, or the base size), so they are on the window before the
  // request: the toolkit writes its own only when it shows the window.
  enum : uint32_t { kPSize = 1U << 3, kPMinSize = 1U << 4, kPBaseSize = 1U << 8 };
  uint32_t hints[18] = {};
  hints[0] = kPSize | kPMinSize | kPBaseSize;
  hints[3] = hints[5] = hints[15] = kIconSize;  // width, least width, base width
  hints[4] = hints[6] = hints[16] = kIconSize;  // the same heights
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                      hints);
  const xcb_atom_t info = Atom(c, "_XEMBED_INFO");
  const uint32_t version_and_flags[] = {0, kXEmbedMapped};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, info, info, 32, 2, version_and_flags);
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = tray;
  request.type = Atom(c, "_NET_SYSTEM_TRAY_OPCODE");
  request.data.data32[0] = XCB_CURRENT_TIME;
  request.data.data32[1] = kRequestDock;
  request.data.data32[2] = window;
  // Unmapped while the area takes it: an area that embeds with a socket
  // (trayer, xfce4-panel) counts a window it sees unmapped as gone and gives
  // it no room (1 px) until it asks to be mapped again. The area maps it
  // (_XEMBED_INFO says so), and it is shown once it is in there.
  if (isVisible()) hide();
  // An area that ended meanwhile has no window to send to: nothing comes of it.
  xcb_discard_reply(
      c, xcb_send_event_checked(c, 0, tray, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&request)).sequence);
  xcb_flush(c);
  tray_ = tray;
  return true;
}

bool TXEmbedIcon::InTray() const {
  xcb_connection_t* c = ToolkitConnection();
  if (!c) return true;
  return tray_ && tray_ == Owner(c);
}

bool TXEmbedIcon::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t" || !testAttribute(Qt::WA_WState_Created)) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
    const auto* news = reinterpret_cast<const xcb_client_message_event_t*>(event);
    xcb_connection_t* c = ToolkitConnection();
    // MANAGER: time, selection, its new owner.
    if (c && news->format == 32 && news->type == Atom(c, "MANAGER") && news->data.data32[1] == Selection(c))
      QMetaObject::invokeMethod(this, &TXEmbedIcon::NewArea, Qt::QueuedConnection);
    return false;
  }
  if (!tray_ || (event->response_type & 0x7f) != XCB_REPARENT_NOTIFY) return false;
  const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
  if (reparent->window != static_cast<xcb_window_t>(winId())) return false;
  xcb_connection_t* c = ToolkitConnection();
  const xcb_screen_t* screen = c ? DisplayScreen(c, nullptr) : nullptr;
  if (!screen) return false;
  // The area ended and the server gave the window back to the screen: it is
  // no icon there, and is taken off the screen until an area embeds it again.
  if (reparent->parent == screen->root) {
    tray_ = 0;
    QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
  } else {
    // In the area: the toolkit paints it from now on.
    QMetaObject::invokeMethod(this, &QWidget::show, Qt::QueuedConnection);
  }
  return false;
}

void TXEmbedIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (testAttribute(Qt::WA_TranslucentBackground)) {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  icon_.paint(&painter, rect());
}

void TXEmbedIcon::mousePressEvent(QMouseEvent* event) { pressed_ = event->button(); }

void TXEmbedIcon::mouseDoubleClickEvent(QMouseEvent* event) {
  pressed_ = event->button();
  if (event->button() == Qt::LeftButton) emit DoubleClicked();
}

void TXEmbedIcon::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ == event->button() && rect().contains(event->position().toPoint());
  pressed_ = Qt::NoButton;
  if (click) emit Released(event->button());
}
