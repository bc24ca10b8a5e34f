#include "tool/fltk/X11Frame.h"

#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

bool FrameOrigin(const Fl_Window* cwin, int& left, int& top) {
  // FLTK 1.3's shown() is not const.
  Fl_Window* win = const_cast<Fl_Window*>(cwin);
  if (!win || !win->shown() || !fl_display) return false;
  ::Window cur = fl_xid(win);
  if (!cur) return false;
  // Climb to the child of the root: a reparenting window manager puts the
  // window inside its frame, whose place is the window's outer position.
  for (;;) {
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(fl_display, cur, &root, &parent, &children, &n)) return false;
    if (children) XFree(children);
    if (parent == 0 || parent == root) break;
    cur = parent;
  }
  XWindowAttributes a;
  if (!XGetWindowAttributes(fl_display, cur, &a)) return false;
  left = a.x;
  top = a.y;
  return true;
}

void OpenDisplay() {
  // Opened here rather than by the toolkit, whose own failure is a bare
  // "Can't open display" and exit status 1.
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    const char* name = std::getenv("DISPLAY");
    if (name) {
      std::fprintf(stderr, "m428: cannot open the display (DISPLAY=%s)", name);
    } else {
      std::fputs("m428: cannot open the display (DISPLAY is not set)", stderr);
    }
    std::fputs(": run m428 in a graphical session; line2solid converts without a window.\n",
               stderr);
    std::exit(kExitNoDisplay);
  }
  fl_open_display(d);
}

void SetLegacyWindowName(Fl_Window* win, const char* utf8) {
  if (!win || !win->shown() || !fl_display || !utf8) return;
  ::Window xid = fl_xid(win);
  if (!xid) return;
  // COMPOUND_TEXT: the X encoding that holds Japanese in the legacy
  // properties (STRING is Latin-1 only). The toolkit writes the UTF-8 bytes
  // there as STRING, which such window managers show as garbage.
  char* list[] = {const_cast<char*>(utf8)};
  XTextProperty prop{};
  if (Xutf8TextListToTextProperty(fl_display, list, 1, XCompoundTextStyle, &prop) < Success) {
    return;
  }
  XSetWMName(fl_display, xid, &prop);
  XSetWMIconName(fl_display, xid, &prop);
  XFree(prop.value);
}
