/*
 * Draws the two picture buttons and enters their classes in the registry. A TBitBtn keeps a real
 * push button for its behaviour, while an event filter takes over the painting and reads glyph,
 * margin and spacing from the TBitBtn at each paint. A TSpeedButton has a widget of its own, which
 * picks its image from the glyph strip when it paints. Changes of layout or glyph are therefore
 * stored and followed by a request to repaint.
 */
#include "platform/classlib/Buttons.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

// ----------------------------------------------------------------- TBitBtn

namespace {
// The push button's frame from the style, then the glyph and the caption
// where Margin and Spacing put them.
class BitBtnPainter : public QObject {
 public:
  // The filter is a child of the button's widget, so Qt deletes it with the widget and nobody has
  // to keep the pointer.
  explicit BitBtnPainter(TBitBtn* button) : QObject(button->Widget()), button_(button) {
    button->Widget()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    // Painting from a filter works because Qt is delivering the paint event at this moment.
    // Returning true then keeps the push button from painting itself over the result.
    Paint(*button_->ButtonWidget());
    return true;
  }

 private:
  void Paint(QPushButton& w) {
    QStylePainter p(&w);
    QStyleOptionButton frame;
    frame.initFrom(&w);
    frame.features = w.isDefault() ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None;
    // initFrom copies the general widget state, such as enabled and focus, but knows nothing of a
    // pressed button, so that is added here.
    if (w.isDown())
      frame.state |= QStyle::State_Sunken;
    else
      frame.state |= QStyle::State_Raised;
    p.drawControl(QStyle::CE_PushButtonBevel, frame);

    const QPixmap& glyph = button_->Glyph();
    const QString caption = w.text();
    const QFontMetrics metrics = w.fontMetrics();
    // The access-key mark is not drawn as a character, so it must not count in the width.
    const int textWidth = metrics.horizontalAdvance(QString(caption).remove('&'));
    const QSize glyphSize = glyph.deviceIndependentSize().toSize();
    const int glyphWidth = glyph.isNull() ? 0 : glyphSize.width();
    const int spacing = button_->Spacing() < 0 || glyph.isNull() ? 0 : button_->Spacing();
    const int shift = w.isDown() ? 1 : 0;
    int glyphLeft = button_->Margin();
    // With a width of 75, a glyph of 16, spacing 4 and a caption of 25 pixels, the glyph starts at
    // (75 - 16 - 4 - 25) / 2 = 15 and the caption at 35, which leaves 15 pixels free on the right
    // as well.
    if (glyphLeft < 0) glyphLeft = (w.width() - glyphWidth - spacing - textWidth) / 2;
    if (!glyph.isNull()) p.drawPixmap(glyphLeft + shift, (w.height() - glyphSize.height()) / 2 + shift, glyph);
    const int roomLeft = glyphLeft + glyphWidth;
    QRect textRect;
    if (button_->Spacing() < 0)
      textRect = QRect(roomLeft, 0, w.width() - roomLeft, w.height());
    else
      textRect = QRect(roomLeft + spacing, 0, textWidth, w.height());
    // Glyph and caption move by the same pixel while the button is down, so the distance between
    // them stays.
    textRect.translate(shift, shift);
    p.setPen(w.palette().color(QPalette::ButtonText));
    p.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, caption);
    if (w.hasFocus()) {
      QStyleOptionFocusRect focus;
      focus.initFrom(&w);
      focus.rect = w.rect().adjusted(4, 4, -4, -4);
      p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
  }

  TBitBtn* button_;
};
}  // namespace

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) { new BitBtnPainter(this); }

void TBitBtn::SetMargin(int margin) {
  if (margin == margin_) return;
  margin_ = margin;
  Widget()->update();
}

void TBitBtn::SetSpacing(int spacing) {
  if (spacing == spacing_) return;
  spacing_ = spacing;
  Widget()->update();
}

// Setting bkOK goes through the ordinary setters, so caption, default state and modal result can
// still be changed afterwards. Going back to bkCustom changes the recorded kind and nothing else.
void TBitBtn::SetKind(TBitBtnKind kind) {
  if (kind == kind_) return;
  kind_ = kind;
  if (kind == TBitBtnKind::bkOK) {
    SetCaption("OK");
    SetDefault(true);
    SetModalResult(mrOk);
    QImage strip;
    std::string error;
    // If the picture cannot be loaded, the button keeps its caption, default state and modal
    // result, and its glyph stays as it was.
    if (LoadPicture(":/classlib/ok.xpm", strip, error)) SetGlyph(strip, 2);
  }
}

void TBitBtn::SetGlyph(const QImage& strip, int numGlyphs) {
  // Image 0 is taken out once, here; the strip itself is not kept.
  glyph_ = GlyphImage(strip, numGlyphs, 0);
  // The glyph is painted here; the icon only tells the style and screen
  // readers there is one.
  ButtonWidget()->setIcon(QIcon(glyph_));
  ButtonWidget()->setIconSize(glyph_.deviceIndependentSize().toSize());
  Widget()->update();
}

// ------------------------------------------------------------ TSpeedButton

class SpeedButtonWidget : public QAbstractButton {
 public:
  // Without a focus policy, a click leaves the keyboard focus on the control that had it.
  explicit SpeedButtonWidget(TSpeedButton* button) : button_(button) { setFocusPolicy(Qt::NoFocus); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Image 1 of the strip is asked for when the button is disabled, image 0 otherwise. The choice
    // is made at each paint, so a new strip or count needs only a repaint.
    DrawButtonFace(p, rect(), isDown(), GlyphImage(button_->Glyph(), button_->NumGlyphs(), isEnabled() ? 0 : 1));
  }

 private:
  TSpeedButton* button_;
};

// The widget is created before the TSpeedButton's own fields exist; its constructor may store the
// pointer but must not read through it.
TSpeedButton::TSpeedButton(TComponent* owner) : TControl(owner, new SpeedButtonWidget(this)) {
  QObject::connect(static_cast<QAbstractButton*>(Widget()), &QAbstractButton::clicked, Widget(), [this] { Click(); });
}

void TSpeedButton::SetGlyph(const QImage& strip) {
  glyph_ = strip;
  Widget()->update();
}

void TSpeedButton::SetNumGlyphs(int count) {
  // A count below 1 is ignored without a message; the upper limit is checked only where a form
  // description is read.
  if (count == numGlyphs_ || count < 1) return;
  numGlyphs_ = count;
  Widget()->update();
}

void TSpeedButton::Click() {
  if (OnClick) OnClick(this);
}

// ------------------------------------------------------------ class tables

void RegisterButtonClasses() {
  RegisterClass<TBitBtn>("TBitBtn", "TButton")
      .Property("Kind", &TBitBtn::SetKind)
      .Property("Margin", &TBitBtn::SetMargin)
      .Property("Spacing", &TBitBtn::SetSpacing);

  RegisterClass<TSpeedButton>("TSpeedButton", "TControl")
      .Property("Glyph", &TSpeedButton::SetGlyph)
      .Custom<TSpeedButton>("NumGlyphs",
                            [](TSpeedButton& c, const FormValue& v, BuildContext& ctx) {
                              int n = 0;
                              std::string problem = FormValueReader<int>::Read(v, ctx, n);
                              // The setter would drop a 0 silently and accept a 5, so both are
                              // turned into a message here and the button keeps its count. An
                              // empty string means success.
                              if (problem.empty() && (n < 1 || n > 4)) problem = "must be 1 to 4";
                              if (problem.empty()) c.SetNumGlyphs(n);
                              return problem;
                            })
      .Event("OnClick", &TSpeedButton::OnClick);
}
