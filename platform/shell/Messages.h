#pragma once
// A small window-message layer: 32-bit handles for windows, messages posted
// to them and delivered by the event loop in order, and ShowWindow.
#include <cstdint>

class QWidget;

using HWND = std::uint32_t;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using BOOL = int;

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
};

// What a window handle stands for.
class TMessageTarget {
 public:
  virtual ~TMessageTarget() = default;
  virtual void Dispatch(TMessage& message) = 0;
  // ShowWindow on this window: answers whether it was shown before.
  virtual BOOL ShowWindowCommand(int /*command*/) { return FALSE; }
  // The top-level window on the screen it stands for, if any.
  virtual QWidget* ScreenWindow() { return nullptr; }
};

// Handles come from the platform's one handle table (platform/shell/Handles.h).
HWND AllocateHWnd(TMessageTarget* target);
void DeallocateHWnd(HWND handle);
TMessageTarget* FindTarget(HWND handle);

// Queued: delivered later by the event loop, in posting order. False for an
// unknown handle. A handle released before delivery drops its messages.
BOOL PostMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam);
// Delivered at once.
void SendMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam);

// The top-level window a handle stands for; nullptr for none.
QWidget* WindowOf(HWND handle);

// SW_HIDE or SW_SHOW on a window; FALSE for an unknown one.
BOOL ShowWindow(HWND window, int command);
