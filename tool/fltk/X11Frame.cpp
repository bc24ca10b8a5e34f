#include "tool/fltk/X11Frame.h"

#include <FL/Fl_Window.H>
#include <FL/x.H>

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

void OpenDisplay() { fl_open_display(); }
