#pragma once
// TTaskIcon: one icon in the notification area of the task bar, kept up to
// date while shown, and the shell's mouse reports on it turned into events.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/classlib/Controls.h"
#include "platform/classlib/Graphics.h"
#include "platform/components/ClassRegistry.h"
#include "platform/shell/Shell.h"

// A short string: a length byte and up to 64 8-bit characters. Longer text
// is cut to its first 64 characters.
class String64 {
 public:
  static constexpr std::size_t kMaxLength = 64;

  String64() = default;
  String64(std::string_view text);
  String64(const char* text) : String64(std::string_view(text)) {}
  String64(const std::string& text) : String64(std::string_view(text)) {}

  std::size_t Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  const char* Data() const { return chars_; }
  std::string_view View() const { return {chars_, length_}; }
  std::string ToString() const { return std::string(View()); }

  // Same length, same characters.
  bool operator==(const String64& other) const { return View() == other.View(); }

 private:
  std::uint8_t length_ = 0;
  char chars_[kMaxLength] = {};
};
static_assert(sizeof(String64) == 65);

class TTaskIcon : public TWinControl {
 public:
  explicit TTaskIcon(TComponent* owner);
  ~TTaskIcon() override;

  // True while the icon is known to be in the notification area: it turns
  // true only when the shell takes the icon, false only when it lets it go.
  bool Active() const { return active_; }
  // The shell took the icon but said, as it did, that it has no place to show it yet.
  bool LostWhenAdded() const { return lostWhenAdded_; }
  // The shell took the icon but has not shown it yet: OnIconShown or
  // OnIconLost follows.
  bool WaitingWhenAdded() const { return waitingWhenAdded_; }
  void SetActive(bool active);

  // The component's own icon object. Loading an image into it directly is
  // not sent to the shell; the next change or activation carries it.
  TIcon* Icon() const { return icon_.get(); }
  // Copies the image of `icon` (nullptr: no image); never keeps `icon`.
  void SetIcon(const TIcon* icon);

  const String64& ToolTip() const { return toolTip_; }
  void SetToolTip(const String64& tip);

  std::int32_t TaskIconID() const { return taskIconID_; }
  void SetTaskIconID(std::int32_t id);

 private:
  bool Add();
  void Modify();
  bool Remove();
  void Fill(NOTIFYICONDATAA& data);

  NOTIFYICONDATAA data_{};  // as sent with the last NIM_ADD
  bool active_ = false;
  bool adding_ = false;
  bool lostWhenAdded_ = false;
  bool waitingWhenAdded_ = false;
  std::unique_ptr<TIcon> icon_;
  String64 toolTip_;
  std::int32_t taskIconID_ = 0;

 public:
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnRightClick;
  // The notification area went away with the icon in it (the icon stays
  // active: it shows again where a notification area comes back).
  TNotifyEvent OnIconLost;
  // An icon the shell took waiting is now in the notification area.
  TNotifyEvent OnIconShown;

 protected:
  // The shell's callback message, WM_USER.
  void WndProc(TMessage& message) override;
};

// A tool tip in a description: its text, cut to 64 characters.
template <>
struct FormValueReader<String64> {
  static std::string Read(const FormValue& v, BuildContext& ctx, String64& out);
};

// Enters TTaskIcon in the class registry, for the descriptions that use it.
void RegisterTaskIconClass();
