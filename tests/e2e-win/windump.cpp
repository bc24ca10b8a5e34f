// windump: reads the tool's windows from inside the Windows session, for
// the window tests under Wine: the controls of a window are no X windows,
// so only the session itself can say where they stand and what they say.
//
// Usage:
//   windump.exe window TITLE   the top-level window captioned TITLE (not a
//                              message box): its DPI, its outer rectangle
//                              on the screen, its client area, and one line
//                              per child control
//   windump.exe message TITLE  the text of the message box captioned TITLE
//   windump.exe foreground     the window the session gives the keyboard
//                              to: "CLASS TITLE" of the foreground window
// Every rectangle is "left top right bottom" in physical pixels; a child's
// is in its window's client coordinates. Texts are UTF-8. Exit status 1
// when there is no such window.
//
// Output of "window":
//   dpi N                 the session's DPI
//   window L T R B
//   client W H            the client area's size; its origin on the screen
//   origin X Y
//   caption_text W        the width the caption's text takes in the
//                         caption font of the window's DPI; where the
//   caption_left X        caption bar starts it (after the frame and the
//                         icon, from the window's left edge), and the room
//   caption_room W        the bar leaves it before the caption buttons
//   control ID CLASS L T R B TEXT_W TEXT_H TEXT
//                         TEXT_W x TEXT_H: the extent of the control's text
//                         (without "&" marks) in the window's design font
//                         (Tahoma, 13 pixels at 96 DPI) at the session's DPI
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

std::wstring TextOf(HWND h) {
  wchar_t buf[1024] = {};
  GetWindowTextW(h, buf, 1024);
  return buf;
}

std::wstring ClassOf(HWND h) {
  wchar_t buf[256] = {};
  GetClassNameW(h, buf, 256);
  return buf;
}

struct Search {
  std::wstring title;
  bool messageBox;
  HWND found;
};

BOOL CALLBACK FindTop(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  if (!IsWindowVisible(h) || TextOf(h) != s->title) return TRUE;
  if ((ClassOf(h) == L"#32770") != s->messageBox) return TRUE;
  s->found = h;
  return FALSE;
}

// The text as a control shows it: "&&" is one "&", a lone "&" marks the
// accelerator and takes no room.
std::wstring Shown(const std::wstring& text, bool accelerators) {
  if (!accelerators) return text;
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

struct Dump {
  HWND top;
  HFONT font;  // the window's font at the session's DPI
};

BOOL CALLBACK DumpChild(HWND h, LPARAM lp) {
  auto* d = reinterpret_cast<Dump*>(lp);
  if (GetParent(h) != d->top) return TRUE;
  RECT r;
  GetWindowRect(h, &r);
  MapWindowPoints(nullptr, d->top, reinterpret_cast<POINT*>(&r), 2);
  const std::wstring cls = ClassOf(h);
  const std::wstring text = TextOf(h);
  const bool button = _wcsicmp(cls.c_str(), L"Button") == 0;
  const bool noPrefix = (GetWindowLongW(h, GWL_STYLE) & SS_NOPREFIX) != 0 && !button;
  const std::wstring shown = Shown(text, !noPrefix);
  SIZE size = {};
  if (HDC dc = GetDC(nullptr)) {
    HGDIOBJ old = SelectObject(dc, d->font);
    if (!shown.empty()) GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
  }
  std::printf("control %d %s %ld %ld %ld %ld %ld %ld %s\n", GetDlgCtrlID(h), Utf8(cls).c_str(),
              r.left, r.top, r.right, r.bottom, size.cx, size.cy, Utf8(text).c_str());
  return TRUE;
}

// The caption's text: the width it takes in the caption font at the
// window's DPI, where the caption bar starts it (after the frame and the
// icon, in window coordinates), and the room the bar leaves it before the
// three caption buttons (minimise, maximise, close).
void DumpCaption(HWND h, UINT dpi) {
  NONCLIENTMETRICSW ncm = {};
  ncm.cbSize = sizeof ncm;
  SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0, dpi);
  const std::wstring title = TextOf(h);
  SIZE size = {};
  if (HDC dc = GetDC(nullptr)) {
    HFONT font = CreateFontIndirectW(&ncm.lfCaptionFont);
    HGDIOBJ old = SelectObject(dc, font);
    GetTextExtentPoint32W(dc, title.c_str(), static_cast<int>(title.size()), &size);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
  }
  RECT r;
  GetWindowRect(h, &r);
  const int frame = GetSystemMetricsForDpi(SM_CXFIXEDFRAME, dpi) +
                    GetSystemMetricsForDpi(SM_CXBORDER, dpi);
  const int left = frame + 2 + GetSystemMetricsForDpi(SM_CXSMICON, dpi);
  const int buttons = 3 * ncm.iCaptionWidth;
  std::printf("caption_text %ld\ncaption_left %d\ncaption_room %ld\n", size.cx, left,
              (r.right - r.left) - left - frame - buttons);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Physical pixels and the window's own DPI, whatever this program's.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  // Lines end in LF, as the texts' own line breaks do.
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc == 2 && std::wcscmp(argv[1], L"foreground") == 0) {
    HWND h = GetForegroundWindow();
    if (h == nullptr) {
      std::fprintf(stderr, "windump: no foreground window\n");
      return 1;
    }
    std::printf("%s %s\n", Utf8(ClassOf(h)).c_str(), Utf8(TextOf(h)).c_str());
    return 0;
  }
  if (argc != 3 || (std::wcscmp(argv[1], L"window") != 0 && std::wcscmp(argv[1], L"message") != 0)) {
    std::fprintf(stderr, "usage: windump.exe window|message TITLE, or windump.exe foreground\n");
    return 2;
  }
  Search s{argv[2], std::wcscmp(argv[1], L"message") == 0, nullptr};
  EnumWindows(FindTop, reinterpret_cast<LPARAM>(&s));
  if (s.found == nullptr) {
    std::fprintf(stderr, "windump: no such window\n");
    return 1;
  }
  if (s.messageBox) {
    // The message box's text is its static control 0xFFFF.
    HWND text = GetDlgItem(s.found, 0xFFFF);
    if (text == nullptr) {
      std::fprintf(stderr, "windump: the message box has no text control\n");
      return 1;
    }
    std::printf("%s\n", Utf8(TextOf(text)).c_str());
    return 0;
  }
  // The session's DPI: Wine has one monitor, and tells another process's
  // window's DPI as 96 whatever it is.
  const UINT dpi = GetDpiForSystem();
  RECT w, c;
  GetWindowRect(s.found, &w);
  GetClientRect(s.found, &c);
  POINT origin = {0, 0};
  ClientToScreen(s.found, &origin);
  std::printf("dpi %u\nwindow %ld %ld %ld %ld\nclient %ld %ld\norigin %ld %ld\n", dpi, w.left,
              w.top, w.right, w.bottom, c.right, c.bottom, origin.x, origin.y);
  DumpCaption(s.found, dpi);
  // A font belongs to the process that made it, so the controls' texts are
  // measured in the font the window is designed with, Tahoma with
  // characters 13 pixels high at 96 DPI, made here at the session's DPI.
  HFONT font = CreateFontW(-MulDiv(13, static_cast<int>(dpi), 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                           FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
  Dump d{s.found, font};
  EnumChildWindows(s.found, DumpChild, reinterpret_cast<LPARAM>(&d));
  DeleteObject(font);
  return 0;
}
