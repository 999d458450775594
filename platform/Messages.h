#pragma once
// A small window-message layer: 32-bit handles for windowed controls, and
// messages posted to them and delivered by the event loop in order.
#include <cstdint>

using HWND = std::uint32_t;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using BOOL = int;

inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;

struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
};

class TMessageTarget {
 public:
  virtual ~TMessageTarget() = default;
  virtual void Dispatch(TMessage& message) = 0;
};

// Handles start above zero; 0 is never a valid handle.
HWND AllocateHWnd(TMessageTarget* target);
void DeallocateHWnd(HWND handle);
TMessageTarget* FindTarget(HWND handle);

// Queued: delivered later by the event loop, in posting order. False for an
// unknown handle. A handle released before delivery drops its messages.
BOOL PostMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam);
// Delivered at once.
void SendMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam);
