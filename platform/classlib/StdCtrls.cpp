/*
 * Implements the label and the push button as thin layers over QLabel and QPushButton. Setters
 * keep their own copy of a value, skip work when it is unchanged, and pass it on to the Qt widget.
 * A label measures itself again after a new caption or font, unless a hold shared by all labels is
 * on; then it queues itself and the last release sizes it.
 */
#include "platform/classlib/StdCtrls.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "platform/classlib/Forms.h"
#include "platform/classlib/News.h"

// ------------------------------------------------------------------ TLabel

namespace {
int g_sizingHeld = 0;
std::vector<TLabel*> g_unsized;  // labels to size once the hold ends
}  // namespace

void TLabel::HoldSizing() { ++g_sizingHeld; }

void TLabel::ReleaseSizing() {
  // With two holds, the first release brings the count to 1 and returns; the second brings it to 0
  // and sizes the queue.
  if (--g_sizingHeld > 0) return;
  std::vector<TLabel*> labels;
  // The queue is emptied before the calls. The count is zero by now, so AdjustSize measures
  // instead of queueing again.
  labels.swap(g_unsized);
  for (TLabel* label : labels) label->AdjustSize();
}

// A label destroyed during a hold must leave the queue, or ReleaseSizing would call through a
// dangling pointer.
TLabel::~TLabel() { g_unsized.erase(std::remove(g_unsized.begin(), g_unsized.end(), this), g_unsized.end()); }

TLabel::TLabel(TComponent* owner) : TControl(owner, new QLabel) {
  auto* label = LabelWidget();
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setAutoFillBackground(true);
  label->setMargin(0);
  label->setIndent(0);
  ColorChanged();
}

QLabel* TLabel::LabelWidget() const { return static_cast<QLabel*>(Widget()); }

void TLabel::SetCaption(const std::string& caption) {
  // Read before setText replaces it, since the update event below reports both texts.
  const QString old = LabelWidget()->text();
  if (caption != caption_) {
    caption_ = caption;
    LabelWidget()->setText(QString::fromStdString(caption));
    UpdateAccessibleName();
    AdjustSize();
  } else if (!live_) {
    return;
  }
  // For a repeated caption the event carries equal old and new texts; AnnounceNews is what makes
  // the repetition heard.
  if (live_ && QAccessible::isActive()) {
    QAccessibleTextUpdateEvent event(Widget(), 0, old, LabelWidget()->text());
    QAccessible::updateAccessibility(&event);
    AnnounceNews(LabelWidget(), LabelWidget()->text());
  }
}

void TLabel::SetAccessibleName(const std::string& name) {
  TControl::SetAccessibleName(name);
  UpdateAccessibleName();
}

void TLabel::UpdateAccessibleName() {
  if (AccessibleName().empty()) return;
  // A label named "Total" with caption "12" is read as "Total: 12", so each new caption has to
  // rebuild this.
  Widget()->setAccessibleName(QString::fromStdString(AccessibleName() + ": " + caption_));
}

void TLabel::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  LabelWidget()->setAlignment(ToQtAlignment(alignment) | Qt::AlignTop);
}

void TLabel::SetAutoSize(bool on) {
  if (on == autoSize_) return;
  autoSize_ = on;
  AdjustSize();
}

void TLabel::SetWordWrap(bool on) {
  if (on == wordWrap_) return;
  wordWrap_ = on;
  LabelWidget()->setWordWrap(on);
}

void TLabel::FontChanged() {
  TControl::FontChanged();
  AdjustSize();
}

void TLabel::ColorChanged() {
  QPalette pal = Widget()->palette();
  pal.setColor(QPalette::Window, ToQColor(Color()));
  Widget()->setPalette(pal);
}

void TLabel::AdjustSize() {
  // A wrapped label keeps the bounds it was given.
  if (!autoSize_ || wordWrap_) return;
  if (g_sizingHeld > 0) {
    // Several properties may change during one hold; the search keeps each label queued once.
    if (std::find(g_unsized.begin(), g_unsized.end(), this) == g_unsized.end()) g_unsized.push_back(this);
    return;
  }
  QSize hint = LabelWidget()->sizeHint();
  SetBounds(Left(), Top(), hint.width(), hint.height());
}

// ----------------------------------------------------------------- TButton

namespace {
// Enter, on the keypad too, presses the focused button as Space does.
class PushButton : public QPushButton {
 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Repeats from a held key fall through to Qt's own handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};
}  // namespace

TButton::TButton(TComponent* owner) : TWinControl(owner, new PushButton) {
  SetTabStop(true);
  // Using the button as context ends the connection with the widget. Click is virtual, so an
  // override runs too.
  QObject::connect(ButtonWidget(), &QPushButton::clicked, ButtonWidget(), [this] { Click(); });
}

QPushButton* TButton::ButtonWidget() const { return static_cast<QPushButton*>(Widget()); }

void TButton::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  ButtonWidget()->setText(QString::fromStdString(caption));
}

void TButton::SetDefault(bool on) {
  if (on == default_) return;
  default_ = on;
  ButtonWidget()->setDefault(on);
  ButtonWidget()->setAutoDefault(on);
}

void TButton::Click() {
  // The form's result is set before OnClick runs, so a handler can still change it. With mrNone,
  // or an owner that is no form, only OnClick runs.
  if (modalResult_ != mrNone)
    if (auto* form = dynamic_cast<TForm*>(Owner())) form->SetModalResult(modalResult_);
  if (OnClick) OnClick(this);
}

void TButton::UpdateTextColor() {
  TWinControl::UpdateTextColor();
  // Read after the base call, so the colours that call set are kept.
  QPalette pal = Widget()->palette();
  pal.setColor(QPalette::Button, ToQColor(clBtnFace));
  Widget()->setPalette(pal);
}

// ------------------------------------------------------------ class tables

void RegisterStdControlClasses() {
  // Form descriptions use these strings, as in "object lblLeft: TLabel", so renaming one breaks
  // the forms that mention it.
  RegisterClass<TLabel>("TLabel", "TControl")
      .Property("Caption", &TLabel::SetCaption)
      .Property("Alignment", &TLabel::SetAlignment)
      .Property("AutoSize", &TLabel::SetAutoSize)
      .Property("WordWrap", &TLabel::SetWordWrap)
      .Property("FocusControl", &TLabel::SetFocusControl);

  RegisterClass<TButton>("TButton", "TWinControl")
      .Property("Caption", &TButton::SetCaption)
      .Property("Default", &TButton::SetDefault)
      .Event("OnClick", &TButton::OnClick);
}
