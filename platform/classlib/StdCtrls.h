#pragma once
// The standard controls: TLabel and TButton.
#include <string>

#include "platform/classlib/Controls.h"

class QLabel;
class QPushButton;

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* owner);
  ~TLabel() override;
  // While a form's description is read, labels size themselves once, after
  // its last property, by their final caption, font and AutoSize, instead
  // of measuring their text anew at each property. Holds nest.
  static void HoldSizing();
  static void ReleaseSizing();
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool on);
  TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* control) { focusControl_ = control; }
  QLabel* LabelWidget() const;
  void SetAccessibleName(const std::string& name) override;
  // A live label tells a screen reader of every caption it is given, the
  // same one again too, as a change of its text: the news of the moment.
  bool Live() const { return live_; }
  void SetLive(bool on) { live_ = on; }

 protected:
  void FontChanged() override;
  void ColorChanged() override;
  bool NamedByHint() const override { return false; }  // its caption names it

 private:
  void AdjustSize();
  void UpdateAccessibleName();
  std::string caption_;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  bool autoSize_ = true, wordWrap_ = false, live_ = false;
  TWinControl* focusControl_ = nullptr;
};

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* owner);
  const std::string& Caption() const { return caption_; }
  virtual void SetCaption(const std::string& caption);
  bool Default() const { return default_; }
  void SetDefault(bool on);
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }
  TNotifyEvent OnClick;
  // What a user's click does: the modal result, then OnClick.
  virtual void Click();
  QPushButton* ButtonWidget() const;
  // Button text is written on the button face, whatever the parent shows.
  TColor BackColor() const override { return clBtnFace; }

 protected:
  void UpdateTextColor() override;

 private:
  std::string caption_;
  bool default_ = false;
  TModalResult modalResult_ = mrNone;
};

void RegisterStdControlClasses();
