/*
 * Builds a spin button from two auto-repeating arrow buttons inside a plain widget. A click, or a
 * repeat while an arrow is held, reaches OnUpClick or OnDownClick if a handler is set. Bounds are
 * split between the arrows, and glyphs pass through GlyphImage before they are painted on the
 * button face.
 */
#include "platform/classlib/Spin.h"

#include <QAbstractButton>
#include <QPainter>

namespace {
class SpinArrow : public QAbstractButton {
 public:
  SpinArrow() {
    setFocusPolicy(Qt::NoFocus);
    setAutoRepeat(true);
    // Times are in milliseconds: an arrow held down clicks after about 400, then at 500, 600 and
    // so on.
    setAutoRepeatDelay(400);
    setAutoRepeatInterval(100);
  }
  void SetGlyph(const QImage& image) {
    glyph_ = GlyphImage(image, 1, 0);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    DrawButtonFace(p, rect(), isDown(), glyph_);
  }

 private:
  QPixmap glyph_;
};
}  // namespace

TSpinButton::TSpinButton(TComponent* owner) : TWinControl(owner, new QWidget) {
  up_ = new SpinArrow;
  down_ = new SpinArrow;
  up_->setParent(Widget());
  down_->setParent(Widget());
  QObject::connect(up_, &QAbstractButton::clicked, Widget(), [this] {
    if (OnUpClick) OnUpClick(this);
  });
  QObject::connect(down_, &QAbstractButton::clicked, Widget(), [this] {
    if (OnDownClick) OnDownClick(this);
  });
}

void TSpinButton::SetBounds(int left, int top, int width, int height) {
  TWinControl::SetBounds(left, top, width, height);
  // The upper arrow gets the odd pixel: a height of 25 gives 13 and 12, leaving no gap.
  const int upHeight = (height + 1) / 2;
  up_->setGeometry(0, 0, width, upHeight);
  down_->setGeometry(0, upHeight, width, height - upHeight);
}

void TSpinButton::SetArrowNames(const std::string& up, const std::string& down) {
  up_->setAccessibleName(QString::fromStdString(up));
  down_->setAccessibleName(QString::fromStdString(down));
}

// The cast holds because the constructor puts nothing but SpinArrow objects in up_ and down_.
void TSpinButton::SetUpGlyph(const QImage& image) { static_cast<SpinArrow*>(up_)->SetGlyph(image); }
void TSpinButton::SetDownGlyph(const QImage& image) { static_cast<SpinArrow*>(down_)->SetGlyph(image); }

void RegisterSpinClasses() {
  RegisterClass<TSpinButton>("TSpinButton", "TWinControl")
      .Property("UpGlyph", &TSpinButton::SetUpGlyph)
      .Property("DownGlyph", &TSpinButton::SetDownGlyph)
      .Event("OnUpClick", &TSpinButton::OnUpClick)
      .Event("OnDownClick", &TSpinButton::OnDownClick);
}
