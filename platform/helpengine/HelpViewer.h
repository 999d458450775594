#pragma once
// The help engine behind WinHelp(): one help viewer window of our own that
// shows the topics of a help file in our format (platform/HelpFile.h).
//
// The window is top-level and belongs to no form of the program; it is made
// on the first command that shows help and reused after that. Every command
// re-reads the file, so a file that changed, or a different path, is picked
// up; parsing happens only when the bytes differ from the last read.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/helpengine/WinHelp.h"

class QWidget;
class HelpViewerWindow;

class THelpViewerEngine : public THelpEngine {
 public:
  THelpViewerEngine();
  ~THelpViewerEngine() override;
  THelpViewerEngine(const THelpViewerEngine&) = delete;
  THelpViewerEngine& operator=(const THelpViewerEngine&) = delete;

  // HELP_CONTEXT, HELP_CONTENTS, HELP_FINDER, HELP_PARTIALKEY and
  // HELP_HELPONHELP show the viewer and answer false when the file cannot be
  // read or parsed (the viewer then shows why). HELP_QUIT closes the viewer
  // and always answers true. Other commands answer false and show nothing.
  // The viewer is nobody's child; it opens beside the owner's window.
  bool WinHelp(HWND owner, const std::string& helpFile, std::uint16_t command, HelpData data) override;

  // For tests and diagnostics.
  bool IsOpen() const;
  QWidget* Window() const;             // nullptr until first shown
  std::string CurrentTopicId() const;  // empty when none is shown
  std::string Message() const;         // the note or error shown, or empty

 private:
  std::unique_ptr<HelpViewerWindow> window_;
  HelpViewerWindow& EnsureWindow();
};

// The process-wide engine that CurrentHelpEngine() starts with.
THelpEngine& DefaultHelpEngine();
