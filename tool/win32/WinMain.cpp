// Program start of the Windows window tool: no arguments are read; the tool
// is configured by its folder alone.
#include "MainWindow.h"

#include <commctrl.h>

#include "platform/Platform.h"

namespace {

// The Escape key is down right now, whichever window has the focus: polled
// while the answer is written, when the message loop is not running.
bool EscapeDown() { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; }

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  // The standard controls of common controls 6 (the manifest asks for it).
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  SetEscProbe(&EscapeDown);

  try {
    // The main window owns the taskbar button; its caption is the title.
    MainWindow window(instance);
    if (!window.Create()) return 1;
    window.Show(showCommand);
    return window.RunMessageLoop();
  } catch (...) {
    return 1;  // out of memory before the window could be made
  }
}
