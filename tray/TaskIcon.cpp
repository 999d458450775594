#include "tray/TaskIcon.h"

#include <QWidget>
#include <algorithm>
#include <cstring>

String64::String64(std::string_view text) {
  length_ = static_cast<std::uint8_t>(std::min(text.size(), kMaxLength));
  std::memcpy(chars_, text.data(), length_);
}

namespace {
// The component's window only receives the shell's messages; it never
// appears on the form, whatever its parent does.
class HiddenWindow : public QWidget {
 public:
  void setVisible(bool) override { QWidget::setVisible(false); }
};

constexpr UINT kAllFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
}  // namespace

TTaskIcon::TTaskIcon(TComponent* owner) : TWinControl(owner, new HiddenWindow), icon_(std::make_unique<TIcon>()) {}

TTaskIcon::~TTaskIcon() {
  SetActive(false);
  icon_.reset();
}

void TTaskIcon::Fill(NOTIFYICONDATAA& data) {
  data = NOTIFYICONDATAA{};
  data.cbSize = sizeof(NOTIFYICONDATAA);
  data.hWnd = Handle();
  data.uID = static_cast<UINT>(taskIconID_);
  data.uFlags = kAllFlags;
  data.uCallbackMessage = WM_USER;
  data.hIcon = icon_->Handle();
  // szTip takes 63 characters and the NUL: a full tool tip loses its last.
  const std::size_t n = std::min(toolTip_.Length(), sizeof data.szTip - 1);
  std::memcpy(data.szTip, toolTip_.Data(), n);
  data.szTip[n] = '\0';
}

bool TTaskIcon::Add() {
  Fill(data_);
  lostWhenAdded_ = false;
  waitingWhenAdded_ = false;
  adding_ = true;
  const bool added = Shell_NotifyIconA(NIM_ADD, &data_) != FALSE;
  adding_ = false;
  return added;
}

void TTaskIcon::Modify() {
  NOTIFYICONDATAA data;
  Fill(data);
  Shell_NotifyIconA(NIM_MODIFY, &data);
}

bool TTaskIcon::Remove() { return Shell_NotifyIconA(NIM_DELETE, &data_) != FALSE; }

void TTaskIcon::SetActive(bool active) {
  if (active == active_) return;
  if (active ? Add() : Remove()) active_ = active;
}

void TTaskIcon::SetIcon(const TIcon* icon) {
  if (icon == icon_.get()) return;
  if (icon) {
    icon_->Assign(*icon);
  } else {
    icon_->SetImage(QImage());
  }
  if (active_) Modify();
}

void TTaskIcon::SetToolTip(const String64& tip) {
  if (tip == toolTip_) return;
  toolTip_ = tip;
  if (active_) Modify();
}

void TTaskIcon::SetTaskIconID(std::int32_t id) {
  if (id == taskIconID_) return;
  taskIconID_ = id;
  // The shell knows the icon by window and identifier, so the icon moves:
  // away under the identifier it was added with, back under the new one.
  // If the shell will not let it go, it stays where it is, still ours to
  // remove later; if it will not take it back, the component is inactive.
  if (active_ && Remove()) active_ = Add();
}

void TTaskIcon::WndProc(TMessage& message) {
  if (message.Msg != WM_USER) {
    TWinControl::WndProc(message);
    return;
  }
  if (message.WParam != static_cast<WPARAM>(static_cast<UINT>(taskIconID_))) return;
  switch (static_cast<UINT>(message.LParam)) {
    case WM_LBUTTONUP:
      if (OnClick) OnClick(this);
      break;
    case WM_LBUTTONDBLCLK:
      if (OnDblClick) OnDblClick(this);
      break;
    case NIN_ICONLOST:
      lostWhenAdded_ = lostWhenAdded_ || adding_;
      waitingWhenAdded_ = false;
      if (OnIconLost) OnIconLost(this);
      break;
    case NIN_ICONWAITING: waitingWhenAdded_ = waitingWhenAdded_ || adding_; break;
    case NIN_ICONSHOWN:
      if (!waitingWhenAdded_) break;
      waitingWhenAdded_ = false;
      if (OnIconShown) OnIconShown(this);
      break;
    case WM_RBUTTONUP:
      if (OnRightClick) {
        POINT at{};
        GetCursorPos(&at);
        OnRightClick(this, TMouseButton::mbRight, TShiftState{}, at.x, at.y);
      }
      break;
    default: break;
  }
}

// ------------------------------------------------------ form descriptions

std::string FormValueReader<String64>::Read(const FormValue& v, BuildContext& ctx, String64& out) {
  std::string text;
  std::string problem = FormValueReader<std::string>::Read(v, ctx, text);
  if (problem.empty()) out = String64(text);
  return problem;
}

void RegisterTaskIconClass() {
  RegisterClass<TTaskIcon>("TTaskIcon", "TWinControl")
      .Property("Active", &TTaskIcon::SetActive)
      // Read into the component's own icon object, as a stored image is.
      .Custom<TTaskIcon>("Icon",
                         [](TTaskIcon& c, const FormValue& v, BuildContext& ctx) {
                           QImage image;
                           std::string problem = FormValueReader<QImage>::Read(v, ctx, image);
                           if (problem.empty()) c.Icon()->SetImage(image);
                           return problem;
                         })
      .Property("ToolTip", &TTaskIcon::SetToolTip)
      .Property("TaskIconID", &TTaskIcon::SetTaskIconID)
      .Event("OnClick", &TTaskIcon::OnClick)
      .Event("OnDblClick", &TTaskIcon::OnDblClick)
      .Event("OnRightClick", &TTaskIcon::OnRightClick);
}
