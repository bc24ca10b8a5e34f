// The outer (frame) position of a top-level window on X11. Kept apart from
// the rest of the window layer because the X11 headers define macros
// (Status, Bool, None) that collide with ordinary names elsewhere.
#pragma once

class Fl_Window;

// The screen position of the window's outermost ancestor below the root: the
// window manager's frame when there is one, the window itself otherwise.
// False when the window is not shown.
bool FrameOrigin(const Fl_Window* win, int& left, int& top);

// The program's exit status when there is no display to open.
inline constexpr int kExitNoDisplay = 2;

// Opens the connection to the X server, so that fonts can be measured before
// the window is shown. Without a display it says so on the standard error
// and exits with kExitNoDisplay; nothing has been read or written then.
void OpenDisplay();

// Writes a shown window's title into the legacy WM_NAME and WM_ICON_NAME
// properties as COMPOUND_TEXT, so that window managers that read only those
// show the Japanese title (the toolkit stores UTF-8 bytes there as Latin-1).
void SetLegacyWindowName(Fl_Window* win, const char* utf8);
