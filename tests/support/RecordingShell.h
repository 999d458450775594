#pragma once
// A shell that keeps every call with a copy of its 88-byte record. It takes
// everything, unless told to refuse the next few calls of a kind.
#include <cstring>
#include <string>
#include <vector>

#include "platform/shell/Messages.h"
#include "platform/shell/Shell.h"

class RecordingShell : public TShell {
 public:
  struct Call {
    DWORD message;
    NOTIFYICONDATAA data;
  };

  RecordingShell() { SetShell(this); }
  ~RecordingShell() override { SetShell(nullptr); }

  BOOL NotifyIcon(DWORD message, const NOTIFYICONDATAA& data) override {
    Call call{message, {}};
    std::memcpy(&call.data, &data, sizeof call.data);
    calls.push_back(call);
    if (message <= NIM_DELETE && refusals[message] > 0) {
      --refusals[message];
      return FALSE;
    }
    // A desktop that has not said yet where icons go.
    if (message == NIM_ADD && loseWhenAdded)
      SendMessage(data.hWnd, data.uCallbackMessage, data.uID, static_cast<LPARAM>(NIN_ICONLOST));
    return TRUE;
  }

  void Refuse(DWORD message, int times = 1) { refusals[message] += times; }

  std::vector<DWORD> Messages() const {
    std::vector<DWORD> out;
    for (const Call& c : calls) out.push_back(c.message);
    return out;
  }
  const NOTIFYICONDATAA& Last() const { return calls.back().data; }

  std::vector<Call> calls;
  int refusals[3] = {};
  bool loseWhenAdded = false;
};

inline bool SameRecord(const NOTIFYICONDATAA& a, const NOTIFYICONDATAA& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

inline std::string TipOf(const NOTIFYICONDATAA& data) {
  return std::string(data.szTip, strnlen(data.szTip, sizeof data.szTip));
}
