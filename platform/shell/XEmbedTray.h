#pragma once
// The X11 notification area: a window that owns the selection
// _NET_SYSTEM_TRAY_S<screen> and embeds small windows of its clients as their
// icons (trayer, tint2, stalonetray, the older panels). Asked and docked into
// over the toolkit's own X connection, so only the X server is ever asked:
// whether the desktop has such an area is known at once, whatever any process
// on the session bus does.
#include <QAbstractNativeEventFilter>
#include <QIcon>
#include <QWidget>
#include <cstdint>

// The window that owns the notification area of the display's screen; 0 where
// there is none (or no X display).
std::uint32_t XEmbedTrayOwner();

// One icon: a window of the program the notification area embeds. A click is a
// press and a release over it, as on any button.
class TXEmbedIcon : public QWidget, public QAbstractNativeEventFilter {
  Q_OBJECT
 public:
  TXEmbedIcon();
  ~TXEmbedIcon() override;

  void SetIcon(const QIcon& icon);
  const QIcon& Icon() const { return icon_; }
  // Asks the notification area to embed the window; false where there is none.
  bool Dock();
  // Still embedded in the area that owns the selection now. Where there is no
  // X display there is nothing to ask, and the icon counts as in place.
  bool InTray() const;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 signals:
  void Released(Qt::MouseButton button);  // a press on the icon, released over it
  void DoubleClicked();                   // the second press of a left double-click
  void NewArea();                         // a notification area took the screen's selection

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QIcon icon_;
  std::uint32_t tray_ = 0;  // the area it was docked into, while docked
  Qt::MouseButton pressed_ = Qt::NoButton;
};
