#pragma once
// TSpinButton: two arrows stacked; each raises its event once per click and
// again and again while held. It never takes the focus.
#include <QImage>
#include <string>

#include "platform/classlib/Controls.h"

class QAbstractButton;

class TSpinButton : public TWinControl {
 public:
  explicit TSpinButton(TComponent* owner);
  void SetUpGlyph(const QImage& image);
  void SetDownGlyph(const QImage& image);
  TNotifyEvent OnUpClick;
  TNotifyEvent OnDownClick;
  // Screen readers name each arrow after what it does ("More dice").
  void SetArrowNames(const std::string& up, const std::string& down);
  QAbstractButton* UpButton() const { return up_; }
  QAbstractButton* DownButton() const { return down_; }
  void SetBounds(int left, int top, int width, int height) override;

 private:
  QAbstractButton* up_;
  QAbstractButton* down_;
};

void RegisterSpinClasses();
