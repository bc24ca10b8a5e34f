// m428 on Linux: the line-to-solid tool's window. It reads no command line;
// the exchange file JWC_TEMP.TXT and the window position file m428.dat stand
// beside the executable.
#include <csignal>

#include "platform/Platform.h"
#include "tool/fltk/FormWindow.h"
#include "tool/fltk/Fonts.h"
#include "tool/fltk/ToolkitOptions.h"
#include "tool/fltk/X11Frame.h"

int main() {
  // A file-size limit then makes a save fail (the exchange file keeps its
  // bytes) instead of killing the program halfway.
  std::signal(SIGXFSZ, SIG_IGN);

  SettleToolkitOptions();  // before any widget: no preference file is written
  OpenDisplay();
  SetUpFonts();
  FormWindow form(ExePath());
  return form.Run();
}
