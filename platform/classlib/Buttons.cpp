#include "platform/classlib/Buttons.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPushButton>

// ----------------------------------------------------------------- TBitBtn

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) {}

void TBitBtn::SetKind(TBitBtnKind kind) {
  if (kind == kind_) return;
  kind_ = kind;
  if (kind == TBitBtnKind::bkOK) {
    SetCaption("OK");
    SetDefault(true);
    SetModalResult(mrOk);
    QImage strip;
    std::string error;
    if (LoadPicture(":/classlib/ok.xpm", strip, error)) SetGlyph(strip, 2);
  }
}

void TBitBtn::SetGlyph(const QImage& strip, int numGlyphs) {
  QPixmap normal = GlyphImage(strip, numGlyphs, 0);
  ButtonWidget()->setIcon(QIcon(normal));
  ButtonWidget()->setIconSize(normal.size());
}

// ------------------------------------------------------------ TSpeedButton

class SpeedButtonWidget : public QAbstractButton {
 public:
  explicit SpeedButtonWidget(TSpeedButton* button) : button_(button) { setFocusPolicy(Qt::NoFocus); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    DrawButtonFace(p, rect(), isDown(), GlyphImage(button_->Glyph(), button_->NumGlyphs(), isEnabled() ? 0 : 1));
  }

 private:
  TSpeedButton* button_;
};

TSpeedButton::TSpeedButton(TComponent* owner) : TControl(owner, new SpeedButtonWidget(this)) {
  QObject::connect(static_cast<QAbstractButton*>(Widget()), &QAbstractButton::clicked, Widget(),
                   [this] { Click(); });
}

void TSpeedButton::SetGlyph(const QImage& strip) {
  glyph_ = strip;
  Widget()->update();
}

void TSpeedButton::SetNumGlyphs(int count) {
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
      .Custom<TSpeedButton>("NumGlyphs", [](TSpeedButton& c, const FormValue& v, BuildContext& ctx) {
        int n = 0;
        std::string problem = FormValueReader<int>::Read(v, ctx, n);
        if (problem.empty() && (n < 1 || n > 4)) problem = "must be 1 to 4";
        if (problem.empty()) c.SetNumGlyphs(n);
        return problem;
      })
      .Event("OnClick", &TSpeedButton::OnClick);
}
