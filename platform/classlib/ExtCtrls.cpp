/*
 * Panels and pictures are each a control paired with a Qt widget that points back to it. Setters
 * that alter the look store the value in the control and request a repaint; the paint handler then
 * reads the control's current state. The registration at the end ties property names to those same
 * setters, so a value set by name takes the same path as a call from code.
 */
#include "platform/classlib/ExtCtrls.h"

#include <QPainter>

// ------------------------------------------------------------------ TPanel

class PanelWidget : public QWidget {
 public:
  explicit PanelWidget(TPanel* panel) : panel_(panel) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The fill covers the whole widget, so it has to come before the bevels and the text.
    p.fillRect(rect(), ToQColor(panel_->Color()));
    QRect r = rect();
    DrawBevel(p, r, panel_->BevelOuter(), panel_->BevelWidth());
    r.adjust(panel_->BorderWidth(), panel_->BorderWidth(), -panel_->BorderWidth(), -panel_->BorderWidth());
    DrawBevel(p, r, panel_->BevelInner(), panel_->BevelWidth());
    if (!panel_->Caption().empty()) {
      p.setPen(TextColorOn(panel_->Font().Color, panel_->Color()));
      p.setFont(font());
      p.drawText(r, ToQtAlignment(panel_->Alignment()) | Qt::AlignVCenter | Qt::TextSingleLine,
                 QString::fromStdString(panel_->Caption()));
    }
  }

 private:
  TPanel* panel_;
};

// The widget is made before the panel's own members exist, so its constructor may store the
// pointer but not read through it.
TPanel::TPanel(TComponent* owner) : TWinControl(owner, new PanelWidget(this)) {}

void TPanel::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  // Qt tells a screen reader of the change.
  if (statusBar_)
    Widget()->setAccessibleName(QString::fromStdString(caption));
  else
    Widget()->setAccessibleDescription(QString::fromStdString(caption));
  Widget()->update();
}

// Moves the caption between accessible name and description and clears the one left behind, so it
// isn't held in both.
void TPanel::SetStatusBar(bool on) {
  if (on == statusBar_) return;
  statusBar_ = on;
  Widget()->setAccessibleName(on ? QString::fromStdString(caption_) : QString());
  Widget()->setAccessibleDescription(on ? QString() : QString::fromStdString(caption_));
}

void TPanel::Changed() { Widget()->update(); }
void TPanel::SetAlignment(TAlignment a) {
  if (a != alignment_) {
    alignment_ = a;
    Changed();
  }
}
void TPanel::SetBevelOuter(TBevelCut c) {
  if (c != bevelOuter_) {
    bevelOuter_ = c;
    Changed();
  }
}
void TPanel::SetBevelInner(TBevelCut c) {
  if (c != bevelInner_) {
    bevelInner_ = c;
    Changed();
  }
}
void TPanel::SetBevelWidth(int w) {
  if (w != bevelWidth_) {
    bevelWidth_ = w;
    Changed();
  }
}
void TPanel::SetBorderWidth(int w) {
  if (w != borderWidth_) {
    borderWidth_ = w;
    Changed();
  }
}

// With a border of 2 and two bevels of width 1 the inset is 2 + 1 + 1 = 4, so a 100 by 50 panel
// leaves its children 92 by 42. A bevel set to bvNone takes no room, whatever the bevel width.
QRect TPanel::AlignRect() const {
  int inset = borderWidth_;
  if (bevelOuter_ != TBevelCut::bvNone) inset += bevelWidth_;
  if (bevelInner_ != TBevelCut::bvNone) inset += bevelWidth_;
  return TWinControl::AlignRect().adjusted(inset, inset, -inset, -inset);
}

// ------------------------------------------------------------------ TImage

class ImageWidget : public QWidget {
 public:
  explicit ImageWidget(TImage* image) : image_(image) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const QImage& img = image_->Picture().Image;
    // Without a picture nothing is painted, and what lies behind shows through.
    if (img.isNull()) return;
    QPainter p(this);
    // Stretching fills the widget without keeping proportions: a 20 by 10 picture in a 40 by 40
    // widget is drawn 40 by 40. Otherwise it is drawn from the top left corner and cut off at the
    // widget's edges.
    if (image_->Stretch())
      p.drawImage(rect(), img);
    else
      p.drawImage(QPoint(0, 0), img);
  }

 private:
  TImage* image_;
};

TImage::TImage(TComponent* owner) : TControl(owner, new ImageWidget(this)) {}

void TImage::SetPicture(const QImage& image) {
  picture_.Image = image;
  Widget()->update();
}

void TImage::SetStretch(bool on) {
  if (on == stretch_) return;
  stretch_ = on;
  Widget()->update();
}

// ------------------------------------------------------------ class tables

void RegisterExtControlClasses() {
  // The status bar role has no entry here, so it is set by calling SetStatusBar.
  RegisterClass<TPanel>("TPanel", "TWinControl")
      .Property("Caption", &TPanel::SetCaption)
      .Property("Alignment", &TPanel::SetAlignment)
      .Property("BevelOuter", &TPanel::SetBevelOuter)
      .Property("BevelInner", &TPanel::SetBevelInner)
      .Property("BevelWidth", &TPanel::SetBevelWidth)
      .Property("BorderWidth", &TPanel::SetBorderWidth);

  RegisterClass<TImage>("TImage", "TControl")
      .Property("Picture", &TImage::SetPicture)
      .Property("Stretch", &TImage::SetStretch);
}
