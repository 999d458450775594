/* Code that a start of the program does not run: the help files' readers and
   the help pages, the odds shown in hints, the dice's clock, the StatusNotifier
   item and the desktop's shell. Kept together after the rest of the code, so
   that the pages read in at start-up (the kernel maps a program's code 64 KB
   at a time) hold as little of it as may be. Added to the linker's own
   script, not put in its place. */
SECTIONS
{
  .text.later :
  {
    *libvondrel_helpfile.a:*(.text._Z*)
    *libvondrel_helppage.a:*(.text._Z*)
    *libvondrel_helpsource.a:*(.text._Z*)
    *libvondrel_text.a:*(.text._Z*)
    *libvondrel_odds.a:*(.text._Z*)
    *libvondrel_clock.a:*(.text._Z*)
    *libvondrel_helpengine.a:HelpAccessibility.cpp.o(.text._Z*)
    *libvondrel_shell.a:StatusNotifier.cpp.o(.text._Z*)
    *libvondrel_shell.a:Shell.cpp.o(.text._Z*)
    *libvondrel_shell.a:ToolkitTray.cpp.o(.text._Z*)
  }
}
INSERT AFTER .text;
