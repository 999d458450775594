#include "platform/shell/Placement.h"

#include "platform/shell/FrameRequest.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

namespace {
// Moved as little as needed to lie within `available`; a window too big
// for it keeps its top-left corner in sight.
QPoint Within(const QRect& available, const QPoint& at, const QSize& outer) {
  const int x = std::max(available.left(), std::min(at.x(), available.right() + 1 - outer.width()));
  const int y = std::max(available.top(), std::min(at.y(), available.bottom() + 1 - outer.height()));
  return {x, y};
}
}  // namespace

QPoint CentredFrame(const QRect& screen, const QRect& available, const QSize& outer) {
  const QPoint centred(screen.x() + (screen.width() - outer.width()) / 2,
                       screen.y() + (screen.height() - outer.height()) / 2);
  return Within(available, centred, outer);
}

QPoint BesideFrame(const QRect& screen, const QRect& available, const QRect& anchor, const QSize& outer) {
  const int y = anchor.y() + (anchor.height() - outer.height()) / 2;
  if (anchor.right() + outer.width() <= available.right()) return Within(available, {anchor.right() + 1, y}, outer);
  if (anchor.left() - outer.width() >= available.left())
    return Within(available, {anchor.left() - outer.width(), y}, outer);
  return CentredFrame(screen, available, outer);
}

QScreen* ScreenFor(const QWidget* over) {
  QScreen* holding = nullptr;
  long long most = 0;
  const QRect frame = over ? over->frameGeometry() : QRect();
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect part = screen->geometry().intersected(frame);
    const long long area = static_cast<long long>(part.width()) * part.height();
    if (area > most) {
      most = area;
      holding = screen;
    }
  }
  return holding ? holding : QGuiApplication::primaryScreen();
}

QSize FitOnScreen(const QWidget* window, const QSize& wanted, const QWidget* over) {
  QScreen* screen = ScreenFor(over);
  if (!screen) return wanted;
  const QSize room = screen->availableGeometry().size() * 9 / 10;
  return wanted.boundedTo(room).expandedTo(window->minimumSizeHint().boundedTo(room));
}

QMargins FrameOf(const QWidget* window) {
  if (!window || !window->windowHandle()) return {};
  const QMargins frame = window->windowHandle()->frameMargins();
  // Just after reparenting a window, a window manager's frame may not have
  // grown round it yet (KWin's is 1x1 for a moment): that is no frame.
  if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0) return {};
  return frame;
}

namespace {
// Where a window's frame goes, given the monitor and the frame's size.
using Rule = std::function<QPoint(const QScreen& screen, const QSize& outer)>;

void PlaceFrame(QWidget* window, const QWidget* over, const QMargins& frame, const Rule& rule) {
  QScreen* screen = ScreenFor(over);
  if (!screen) return;
  // Moving a window not yet shown to another monitor may give it the
  // toolkit's default size again (Qt 6.8 does): it keeps the one it has.
  const QSize size = window->size();
  if (window->screen() != screen) window->setScreen(screen);
  const QPoint at = rule(*screen, size.grownBy(frame));
  // The inside goes where the frame leaves room for it: the window manager
  // frames a window round its inside. (move() would go by the frame the
  // widget last knew, which may still be none just after framing.)
  window->setGeometry(QRect(at + QPoint(frame.left(), frame.top()), size));
}

// Places its window again the first time the window manager has framed it,
// where its own frame is not the one guessed. The frame shows as a move of
// the inside, or for a window placed inside first, by the time it is exposed.
// A window manager still placing the window may pass over that request (KWin
// now and then does): for a moment after, a frame found elsewhere than the
// rule puts it is placed again, a few times at most.
class PlaceWhenFramed : public QObject {
 public:
  static constexpr const char* kName = "placeWhenFramed";
  PlaceWhenFramed(QWidget* window, const QWidget* over, const QMargins& guess, Rule rule)
      : QObject(window), window_(window), over_(over), guess_(guess), rule_(std::move(rule)) {
    setObjectName(kName);
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show && window_->windowHandle()) window_->windowHandle()->installEventFilter(this);
    if (type != QEvent::Move && type != QEvent::Show && type != QEvent::Expose) return false;
    const QMargins frame = FrameOf(window_);
    if (frame.isNull()) return false;
    if (!framed_) {
      framed_ = true;
      if (frame == guess_ && InPlace()) {
        Done();
        return false;
      }
      PlaceFrame(window_, over_, frame, rule_);
      QTimer::singleShot(kWatchAfterFramed, this, &PlaceWhenFramed::Done);
      LookAgain();
      return false;
    }
    Check();
    return false;
  }

 private:
  // Within two pixels: on a scaled screen places go in steps of a pixel and a half.
  bool InPlace() const {
    QScreen* screen = ScreenFor(over_);
    if (!screen) return true;
    const QPoint off = window_->frameGeometry().topLeft() - rule_(*screen, window_->frameGeometry().size());
    return std::abs(off.x()) <= 2 && std::abs(off.y()) <= 2;
  }

  // Once it is where it belongs, it is the user's to move. A request passed
  // over may bring no event at all: it is looked at again after a while too.
  void Check() {
    if (done_) return;
    const QMargins frame = FrameOf(window_);
    if (frame.isNull()) return;
    if (InPlace() || tries_ == kTries) return Done();
    ++tries_;
    PlaceFrame(window_, over_, frame, rule_);
    LookAgain();
  }

  void LookAgain() { QTimer::singleShot(kLookAgain, this, &PlaceWhenFramed::Check); }

  static constexpr int kLookAgain = 150;  // ms
  static constexpr int kTries = 3;
  static constexpr int kWatchAfterFramed = 1000;  // ms

  void Done() {
    if (done_) return;
    done_ = true;
    window_->removeEventFilter(this);
    if (window_->windowHandle()) window_->windowHandle()->removeEventFilter(this);
    deleteLater();
  }

  QWidget* window_;
  QPointer<const QWidget> over_;
  QMargins guess_;
  Rule rule_;
  bool framed_ = false;
  bool done_ = false;
  int tries_ = 0;
};

void Place(QWidget* window, const QWidget* over, const QMargins& frameGuess, const Rule& rule,
           const std::function<void()>& meanwhile) {
  const QMargins own = FrameOf(window);
  if (!own.isNull()) {
    if (meanwhile) meanwhile();
    return PlaceFrame(window, over, own, rule);
  }
  // A window about to be shown for the first time goes straight to its place
  // where the window manager tells the frame it will draw; else it goes by
  // the guess and moves once it is framed.
  const QMargins guess = AskFrame(window, meanwhile).value_or(frameGuess);
  PlaceFrame(window, over, guess, rule);
  // The latest placement is the one made good once the window is framed.
  delete window->findChild<QObject*>(PlaceWhenFramed::kName, Qt::FindDirectChildrenOnly);
  new PlaceWhenFramed(window, over, guess, rule);
}
}  // namespace

void CentreOnScreen(QWidget* window, const QWidget* over, const QMargins& frameGuess,
                    const std::function<void()>& meanwhile) {
  Place(
      window, over, frameGuess,
      [](const QScreen& screen, const QSize& outer) {
        return CentredFrame(screen.geometry(), screen.availableGeometry(), outer);
      },
      meanwhile);
}

void PlaceBeside(QWidget* window, const QWidget* anchor, const QMargins& frameGuess) {
  const QPointer<const QWidget> beside(anchor);
  Place(window, anchor, frameGuess,
        [beside](const QScreen& screen, const QSize& outer) {
          if (!beside || !beside->isVisible() || beside->isMinimized())
            return CentredFrame(screen.geometry(), screen.availableGeometry(), outer);
          return BesideFrame(screen.geometry(), screen.availableGeometry(), beside->frameGeometry(), outer);
        },
        {});
}
