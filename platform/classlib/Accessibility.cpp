#include "platform/classlib/Accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRegion>
#include <QRegularExpression>
#include <algorithm>
#include <tuple>
#include <vector>

#include "platform/classlib/ExtCtrls.h"
#include "platform/classlib/Forms.h"
#include "platform/classlib/News.h"
#include "platform/classlib/StdCtrls.h"

namespace {
// Whether nothing of a shown control reaches the screen: it lies outside its
// window (as the dice of a folded window do), or under the controls drawn in
// front of it. A screen reader is told it is not showing.
bool ClippedAway(const QWidget* widget) {
  if (!widget->isVisible() || widget->isWindow()) return false;
  QRegion seen(widget->rect());
  const QWidget* child = widget;
  for (const QWidget* parent = widget->parentWidget(); parent && !child->isWindow();
       child = parent, parent = parent->parentWidget()) {
    seen.translate(child->pos());
    seen &= parent->rect();
    // Siblings made after it, or raised, are drawn over it.
    const QObjectList& siblings = parent->children();
    for (auto it = std::find(siblings.begin(), siblings.end(), child); it != siblings.end(); ++it) {
      const auto* sibling = qobject_cast<const QWidget*>(*it);
      if (sibling && sibling != child && sibling->isVisible() && !sibling->isWindow()) seen -= sibling->geometry();
    }
    if (seen.isEmpty()) return true;
  }
  return false;
}

QAccessible::State WithClipping(QAccessible::State state, const QWidget* widget) {
  if (ClippedAway(widget)) state.invisible = state.offscreen = true;
  return state;
}

// A container whose children a screen reader meets as a sighted reader does:
// top to bottom, and along each row left to right, whatever order they were
// made in. Hidden children come last.
class ReadingOrderAccessible : public QAccessibleWidget {
 public:
  ReadingOrderAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  int childCount() const override { return static_cast<int>(Ordered().size()); }
  QAccessibleInterface* child(int index) const override {
    const auto children = Ordered();
    return index >= 0 && index < static_cast<int>(children.size()) ? children[index] : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto children = Ordered();
    const auto it = std::find(children.begin(), children.end(), child);
    return it == children.end() ? -1 : static_cast<int>(it - children.begin());
  }
  QAccessible::State state() const override { return WithClipping(QAccessibleWidget::state(), widget()); }

 private:
  std::vector<QAccessibleInterface*> Ordered() const {
    std::vector<QAccessibleInterface*> children;
    for (int i = 0; i < QAccessibleWidget::childCount(); ++i)
      if (QAccessibleInterface* c = QAccessibleWidget::child(i)) children.push_back(c);
    auto key = [](const QAccessibleInterface* c) {
      const QWidget* w = qobject_cast<const QWidget*>(c->object());
      const bool shown = w && w->isVisible();
      const QPoint at = w ? w->pos() : QPoint();
      return std::tuple(!shown, at.y(), at.x());
    };
    std::stable_sort(children.begin(), children.end(),
                     [&](const QAccessibleInterface* a, const QAccessibleInterface* b) { return key(a) < key(b); });
    return children;
  }
};

// A form: the frame of a window, or a dialog box.
class FormAccessible : public ReadingOrderAccessible {
 public:
  FormAccessible(QWidget* widget, const TForm* form)
      : ReadingOrderAccessible(widget, form->BorderStyle() == TFormBorderStyle::bsDialog ? QAccessible::Dialog
                                                                                         : QAccessible::Window) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return widget()->windowTitle();
    return ReadingOrderAccessible::text(t);
  }
};

// A panel: a status bar if it is one, asked each time so it follows the
// panel; a plain pane otherwise.
class PanelAccessible : public ReadingOrderAccessible {
 public:
  PanelAccessible(QWidget* widget, const TPanel* panel)
      : ReadingOrderAccessible(widget, QAccessible::Pane), panel_(panel) {}
  QAccessible::Role role() const override { return panel_->IsStatusBar() ? QAccessible::StatusBar : QAccessible::Pane; }

 private:
  const TPanel* panel_;
};

// A label: static text whose caption is readable as text too, so a change of
// caption can be told as a change of text. A live one has its news as its
// one child.
class LabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit LabelAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return Label()->text();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override { return WithClipping(QAccessibleWidget::state(), widget()); }
  int childCount() const override { return NewsOf(Label()) ? 1 : 0; }
  QAccessibleInterface* child(int index) const override {
    QObject* news = NewsOf(Label());
    return index == 0 && news ? QAccessible::queryAccessibleInterface(news) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && child->object() && child->object() == NewsOf(Label()) ? 0 : -1;
  }

  // Read only: no cursor, no selection.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override { return Label()->text().mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(Label()->text().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

 private:
  QLabel* Label() const { return static_cast<QLabel*>(widget()); }
};

// Any button of ours: a push button named by its text (or the name it was
// given), pressed by its action; not showing where it is clipped away.
class ButtonAccessible : public QAccessibleWidget {
 public:
  explicit ButtonAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
      return Button()->text().remove(QRegularExpression("&(?!&)"));
    if (t == QAccessible::Accelerator)
      return QKeySequence::mnemonic(Button()->text()).toString(QKeySequence::NativeText);
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State state = WithClipping(QAccessibleWidget::state(), widget());
    state.pressed = Button()->isDown();
    state.checkable = Button()->isCheckable();
    state.checked = Button()->isChecked();
    if (const auto* push = qobject_cast<const QPushButton*>(widget())) state.defaultButton = push->isDefault();
    return state;
  }
  QStringList actionNames() const override {
    return widget()->isEnabled() ? QStringList{pressAction()} + QAccessibleWidget::actionNames()
                                 : QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name == pressAction() && widget()->isEnabled())
      Button()->click();
    else
      QAccessibleWidget::doAction(name);
  }

 private:
  QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* MakeAccessible(const QString&, QObject* object) {
  if (QAccessibleInterface* news = NewsAccessibleFor(object)) return news;
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  TControl* control = TControl::FromWidget(widget);
  if (!control) return nullptr;
  if (control->Widget() == widget) {
    if (auto* form = dynamic_cast<TForm*>(control)) return new FormAccessible(widget, form);
    if (auto* panel = dynamic_cast<TPanel*>(control)) return new PanelAccessible(widget, panel);
    if (dynamic_cast<TLabel*>(control)) return new LabelAccessible(static_cast<QLabel*>(widget));
  }
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return new ButtonAccessible(button);
  // A form's client area, which holds its controls.
  if (auto* form = dynamic_cast<TForm*>(control); form && form->ClientWidget() == widget)
    return new ReadingOrderAccessible(widget, QAccessible::Client);
  return nullptr;
}
}  // namespace

void InstallAccessibility() {
  static const bool installed = (QAccessible::installFactory(MakeAccessible), true);
  (void)installed;
}
