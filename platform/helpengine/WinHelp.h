#pragma once
// Our help engine stand-in. The program reaches it only through
// Application->HelpCommand and Application->HelpContext; those call
// WinHelp() here with the main form's window as owner.
#include <cstdint>
#include <string>

#include "platform/shell/Messages.h"

inline constexpr std::uint16_t HELP_CONTEXT = 1;
inline constexpr std::uint16_t HELP_QUIT = 2;
inline constexpr std::uint16_t HELP_CONTENTS = 3;
inline constexpr std::uint16_t HELP_HELPONHELP = 4;
inline constexpr std::uint16_t HELP_FINDER = 11;
inline constexpr std::uint16_t HELP_PARTIALKEY = 0x105;

// Data is a number, or for HELP_PARTIALKEY the address of a NUL-terminated
// keyword; it is pointer-wide here because pointers are 64 bits on Linux.
using HelpData = std::intptr_t;

class THelpEngine {
 public:
  virtual ~THelpEngine() = default;
  // Answers true for success, as WinHelp answers non-zero.
  virtual bool WinHelp(HWND owner, const std::string& helpFile, std::uint16_t command, HelpData data) = 0;
};

// The engine the program talks to. Starts as the help viewer engine;
// tests put a recording one in place. The caller keeps ownership.
THelpEngine& CurrentHelpEngine();
void SetHelpEngine(THelpEngine* engine);  // nullptr puts the default back

bool WinHelp(HWND owner, const std::string& helpFile, std::uint16_t command, HelpData data);
