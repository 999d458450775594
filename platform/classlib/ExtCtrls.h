#pragma once
// The further controls: TPanel and TImage.
#include <string>

#include "platform/classlib/Controls.h"

class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* owner);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut cut);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut cut);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int width);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int width);
  // A panel that is a window's status bar is one to a screen reader too:
  // its caption is its name, and a new caption is a change of name.
  bool IsStatusBar() const { return statusBar_; }
  void SetStatusBar(bool on);

 protected:
  // Aligned children sit inside the bevels and the border.
  QRect AlignRect() const override;

 private:
  friend class PanelWidget;
  void Changed();
  std::string caption_;
  TAlignment alignment_ = TAlignment::taCenter;
  TBevelCut bevelOuter_ = TBevelCut::bvRaised, bevelInner_ = TBevelCut::bvNone;
  int bevelWidth_ = 1, borderWidth_ = 0;
  bool statusBar_ = false;
};

class TImage : public TControl {
 public:
  explicit TImage(TComponent* owner);
  const TPicture& Picture() const { return picture_; }
  void SetPicture(const QImage& image);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool on);

 private:
  friend class ImageWidget;
  TPicture picture_;
  bool stretch_ = false;
};

void RegisterExtControlClasses();
