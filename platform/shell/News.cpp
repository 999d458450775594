#include "platform/shell/News.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QTimer>
#include <QWidget>

namespace {
// A piece of news shows for a few seconds, time for a screen reader to tell
// it, and then no longer, so that reviewing the window later does not meet
// it. A widget keeps its latest news a while longer, for a screen reader
// that reads them late; past these, the oldest goes.
constexpr int kNewsShownMs = 5000;
constexpr int kNewsKept = 32;
constexpr int kNewsLifetimeMs = 60000;

// One piece of news: a notification that appears when it is told, as screen
// readers present one whether or not its widget has the focus. It draws
// nothing; the widget that tells it is its parent.
class News : public QObject {
 public:
  News(QObject* owner, const QString& told) : QObject(owner), text(told) { setObjectName("news"); }
  QObject* Owner() const { return parent(); }
  const QString text;
  bool shown = false;
};

class NewsAccessible : public QAccessibleObject {
 public:
  explicit NewsAccessible(News* news) : QAccessibleObject(news) {}
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? Of()->text : QString(); }
  void setText(QAccessible::Text, const QString&) override {}
  QAccessible::State state() const override {
    QAccessible::State state;
    state.invisible = state.offscreen = !Of()->shown;
    return state;
  }
  QRect rect() const override { return {}; }  // nothing of its own on the screen
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(Of()->Owner()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

 private:
  News* Of() const { return static_cast<News*>(object()); }
};
}  // namespace

std::vector<QObject*> NewsOf(const QObject* owner) {
  std::vector<QObject*> news;
  for (QObject* child : owner->children())
    if (dynamic_cast<News*>(child)) news.push_back(child);
  return news;
}

QAccessibleInterface* NewsAccessibleFor(QObject* object) {
  auto* news = dynamic_cast<News*>(object);
  return news ? new NewsAccessible(news) : nullptr;
}

void AnnounceNews(QObject* owner, const QString& text) {
  std::vector<QObject*> kept = NewsOf(owner);
  for (std::size_t i = 0; i + kNewsKept <= kept.size(); ++i) delete kept[i];
  auto* news = new News(owner, text);
  QTimer::singleShot(kNewsLifetimeMs, news, &QObject::deleteLater);
  QTimer::singleShot(kNewsShownMs, news, [news] {
    news->shown = false;
    QAccessibleEvent hide(QAccessible::queryAccessibleInterface(news), QAccessible::ObjectHide);
    QAccessible::updateAccessibility(&hide);
  });
  news->shown = true;
  QAccessibleEvent show(QAccessible::queryAccessibleInterface(news), QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&show);
}
