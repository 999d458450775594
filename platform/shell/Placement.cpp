#include "platform/shell/Placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

QPoint CentredFrame(const QRect& screen, const QRect& available, const QSize& outer) {
  const QPoint centred(screen.x() + (screen.width() - outer.width()) / 2,
                       screen.y() + (screen.height() - outer.height()) / 2);
  // Too big for the available area: its top-left corner stays in sight.
  const int x = std::max(available.left(), std::min(centred.x(), available.right() + 1 - outer.width()));
  const int y = std::max(available.top(), std::min(centred.y(), available.bottom() + 1 - outer.height()));
  return {x, y};
}

QSize FitOnScreen(const QWidget* window, const QSize& wanted) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return wanted;
  const QSize room = screen->availableGeometry().size() * 9 / 10;
  return wanted.boundedTo(room).expandedTo(window->minimumSizeHint().boundedTo(room));
}

QMargins FrameOf(const QWidget* window) {
  return window && window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
}

namespace {
void PlaceCentred(QWidget* window, const QMargins& frame) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QPoint at = CentredFrame(screen->geometry(), screen->availableGeometry(), window->size().grownBy(frame));
  // move() places the frame of a framed window and the inside of one that is not.
  window->move(FrameOf(window).isNull() ? at + QPoint(frame.left(), frame.top()) : at);
}

// Centres its window again the first time the window manager has framed it.
class CentreWhenFramed : public QObject {
 public:
  static constexpr const char* kName = "centreWhenFramed";
  explicit CentreWhenFramed(QWidget* window) : QObject(window), window_(window) {
    setObjectName(kName);
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Move || event->type() == QEvent::Show) {
      const QMargins frame = FrameOf(window_);
      if (!frame.isNull()) {
        window_->removeEventFilter(this);
        PlaceCentred(window_, frame);
        deleteLater();
      }
    }
    return false;
  }

 private:
  QWidget* window_;
};
}  // namespace

void CentreOnScreen(QWidget* window, const QMargins& frameGuess) {
  const QMargins own = FrameOf(window);
  PlaceCentred(window, own.isNull() ? frameGuess : own);
  if (own.isNull() && frameGuess.isNull() &&
      !window->findChild<QObject*>(CentreWhenFramed::kName, Qt::FindDirectChildrenOnly))
    new CentreWhenFramed(window);
}
