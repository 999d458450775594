/*
 * Delivers messages to targets by handle, looking the handle up afresh on each call instead of
 * keeping pointers. PostMessage queues a call to SendMessage, which hands the message to the
 * target's Dispatch.
 */
#include "platform/shell/Messages.h"

#include <QCoreApplication>

#include "platform/shell/Handles.h"

// Entered as TMessageTarget whatever the object's real class, which is the type FindTarget looks
// up.
HWND AllocateHWnd(TMessageTarget* target) { return AllocateHandle(target); }

void DeallocateHWnd(HWND handle) { ReleaseHandle(handle); }

TMessageTarget* FindTarget(HWND handle) { return FindHandle<TMessageTarget>(handle); }

BOOL PostMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The lambda captures the handle, not the target, so SendMessage's own lookup decides at
  // delivery.
  if (!FindTarget(handle) || !QCoreApplication::instance()) return FALSE;
  // Queued calls on the application object run in the order they were posted.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [=] { SendMessage(handle, msg, wParam, lParam); }, Qt::QueuedConnection);
  return TRUE;
}

void SendMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (TMessageTarget* target = FindTarget(handle)) {
    TMessage message{msg, wParam, lParam};
    target->Dispatch(message);
  }
}

QWidget* WindowOf(HWND handle) {
  TMessageTarget* target = FindTarget(handle);
  return target ? target->ScreenWindow() : nullptr;
}

BOOL ShowWindow(HWND window, int command) {
  TMessageTarget* target = FindTarget(window);
  return target ? target->ShowWindowCommand(command) : FALSE;
}
