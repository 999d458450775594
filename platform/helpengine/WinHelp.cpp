/*
 * Passes each help command to the engine set last, or to the default viewer while none is set; an
 * empty file name is refused first.
 */
#include "platform/helpengine/WinHelp.h"

#include "platform/helpengine/HelpViewer.h"

namespace {
THelpEngine* g_engine = nullptr;
}

THelpEngine& CurrentHelpEngine() { return g_engine ? *g_engine : DefaultHelpEngine(); }

void SetHelpEngine(THelpEngine* engine) { g_engine = engine; }

bool WinHelp(HWND owner, const std::string& helpFile, std::uint16_t command, HelpData data) {
  if (helpFile.empty()) return false;
  return CurrentHelpEngine().WinHelp(owner, helpFile, command, data);
}
