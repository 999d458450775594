#pragma once
// The picture buttons: TBitBtn, a push button with a glyph, and
// TSpeedButton, the small flat button of a speed bar.
#include <QImage>
#include <string>

#include "platform/classlib/StdCtrls.h"

enum class TBitBtnKind { bkCustom, bkOK };

class TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* owner);
  TBitBtnKind Kind() const { return kind_; }
  // bkOK: the caption "OK", the OK glyph, the default button, modal result mrOk.
  void SetKind(TBitBtnKind kind);
  void SetGlyph(const QImage& strip, int numGlyphs);
  const QPixmap& Glyph() const { return glyph_; }
  // Margin: pixels from the left edge to the glyph; -1 centres glyph and
  // caption together. Spacing: pixels from the glyph to the caption; -1
  // centres the caption in the room right of the glyph.
  int Margin() const { return margin_; }
  void SetMargin(int margin);
  int Spacing() const { return spacing_; }
  void SetSpacing(int spacing);

 private:
  TBitBtnKind kind_ = TBitBtnKind::bkCustom;
  QPixmap glyph_;
  int margin_ = -1, spacing_ = 4;
};

class TSpeedButton : public TControl {
 public:
  explicit TSpeedButton(TComponent* owner);
  const QImage& Glyph() const { return glyph_; }
  void SetGlyph(const QImage& strip);
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int count);
  TNotifyEvent OnClick;
  void Click();

 private:
  friend class SpeedButtonWidget;
  QImage glyph_;
  int numGlyphs_ = 1;
};

template <>
struct EnumNames<TBitBtnKind> {
  static constexpr std::initializer_list<std::pair<const char*, TBitBtnKind>> kNames = {
      {"bkCustom", TBitBtnKind::bkCustom}, {"bkOK", TBitBtnKind::bkOK}};
};

void RegisterButtonClasses();
