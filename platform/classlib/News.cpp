#include "platform/classlib/News.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QLabel>

namespace {
// The news a live label tells: a notification that appears with each
// caption, as screen readers present one whether or not the label has the
// focus. It draws nothing; the label that shows the caption is its parent.
class News : public QObject {
 public:
  explicit News(QLabel* label) : QObject(label) { setObjectName("news"); }
  QLabel* Label() const { return static_cast<QLabel*>(parent()); }
  QString text;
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
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(Of()->Label()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

 private:
  News* Of() const { return static_cast<News*>(object()); }
};
}  // namespace

QObject* NewsOf(const QLabel* label) {
  for (QObject* child : label->children())
    if (auto* news = dynamic_cast<News*>(child)) return news;
  return nullptr;
}

QAccessibleInterface* NewsAccessibleFor(QObject* object) {
  auto* news = dynamic_cast<News*>(object);
  return news ? new NewsAccessible(news) : nullptr;
}

void AnnounceNews(QLabel* label, const QString& text) {
  auto* news = static_cast<News*>(NewsOf(label));
  if (!news) news = new News(label);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(news);
  if (news->shown) {
    news->shown = false;
    QAccessibleEvent hide(iface, QAccessible::ObjectHide);
    QAccessible::updateAccessibility(&hide);
  }
  news->text = text;
  // A screen reader that keeps what it has read of an object (Orca 48 does)
  // would announce the old text again without being told it changed.
  QAccessibleEvent renamed(iface, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&renamed);
  news->shown = true;
  QAccessibleEvent show(iface, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&show);
}
