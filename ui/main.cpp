// Vondrel: sets the title and the help file, builds the main window and runs.
#include <QApplication>

#include "engine/Edition.h"
#include "platform/classlib/Application.h"
#include "platform/shell/Display.h"
#include "platform/shell/FontStart.h"
#include "platform/shell/Resources.h"
#include "platform/shell/Signals.h"
#include "ui/Zav.h"

int main(int argc, char** argv) {
  const char* program = edition::k16 ? "vondrel16" : "vondrel32";
  WatchDisplay(program);
  // Counts what is free before the font thread takes any of it.
  WatchResources(program);
  WatchTerminationSignals();
  StartFontConfiguration();
  ConnectSessionBusEarly();
  ReadMainIconAside();
  // A desktop theme that draws through GTK loads GTK's accessibility bridge
  // too, and a screen reader would list a second, empty copy of the program.
  qputenv("NO_AT_BRIDGE", "1");
  const std::size_t beforeWindows = AddressSpaceInUse();
  int qtArgc = 1;  // the program takes no command line
  QApplication qt(qtArgc, argv);
  DisplayOpened();
  (void)argc;
  // The window class and the desktop file name tie the windows to the
  // program's desktop entry, for docks, task bars and compositors.
  QApplication::setApplicationName(program);
  QApplication::setDesktopFileName(VONDREL_APP_ID);
  TApplication application(edition::k16 ? TPlatformFlavour::Win16 : TPlatformFlavour::Win32);
  Application->SetTitle("Vondrel 1.5");
  Application->SetHelpFile(VONDREL_HELP_FILE);
  Application->CreateForm(frmZAV);
  WindowsOpened(beforeWindows);
  Application->Run();
  return Application->ExitCode();
}
