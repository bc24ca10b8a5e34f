// sendkey: presses or releases the Escape key through Windows' own input
// path, for the window tests under Wine. When it returns, the key's state
// that every program of the session reads (GetAsyncKeyState) has changed:
// no X server lies between the test and the tool's next look at the key.
//
// Usage: sendkey.exe down|up
// Prints 1 when the key is down afterwards, 0 when it is up.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2 || (std::strcmp(argv[1], "down") != 0 && std::strcmp(argv[1], "up") != 0)) {
    std::fprintf(stderr, "usage: sendkey.exe down|up\n");
    return 2;
  }
  INPUT in = {};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = VK_ESCAPE;
  in.ki.wScan = 1;  // Escape's scan code
  in.ki.dwFlags = std::strcmp(argv[1], "up") == 0 ? KEYEVENTF_KEYUP : 0;
  if (SendInput(1, &in, sizeof in) != 1) {
    std::fprintf(stderr, "sendkey: SendInput failed (%lu)\n", GetLastError());
    return 1;
  }
  std::printf("%d\n", (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0 ? 1 : 0);
  return 0;
}
