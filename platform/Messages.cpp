/*
 * Maps integer handles to message targets and delivers messages to them, either at once or through
 * Qt's event queue.
 */
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QTimer>
#include <map>

namespace {
std::map<HWND, TMessageTarget*>& Targets() {
  static std::map<HWND, TMessageTarget*> targets;
  return targets;
}
HWND g_lastHandle = 0x100;
}  // namespace

HWND AllocateHWnd(TMessageTarget* target) {
  // Counts up from 0x101, so a released handle is not soon given to another target.
  const HWND handle = ++g_lastHandle;
  Targets()[handle] = target;
  return handle;
}

void DeallocateHWnd(HWND handle) { Targets().erase(handle); }

TMessageTarget* FindTarget(HWND handle) {
  auto it = Targets().find(handle);
  return it == Targets().end() ? nullptr : it->second;
}

BOOL PostMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Without an application object there is no queue to post to, so that answers 0 as well.
  if (!FindTarget(handle) || !QCoreApplication::instance()) return 0;
  // Queued calls on the application object run in the order they were posted.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [=] { SendMessage(handle, msg, wParam, lParam); }, Qt::QueuedConnection);
  return 1;
}

void SendMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (TMessageTarget* target = FindTarget(handle)) {
    TMessage message{msg, wParam, lParam};
    target->Dispatch(message);
  }
}
