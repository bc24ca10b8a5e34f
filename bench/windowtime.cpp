// windowtime: how long a window program takes from its launch until its
// window is mapped on the X display, measured with the monotonic clock.
//
//   windowtime [--runs N] [--class NAME] [--timeout SECONDS] PROGRAM [ARGS...]
//
// Each run selects the root window's structure events, reads the clock,
// starts PROGRAM, waits for the MapNotify of a top-level window whose
// WM_CLASS (name or class) is NAME (any window when no --class is given),
// reads the clock again and ends the program it started. One line per run
// ("run 3: 41.2 ms") and a last line with the median ("median: 40.8 ms").
// Meant for a display without a window manager (Xvfb), where the program's
// window is a child of the root.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace {

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

bool ClassMatches(Display* d, Window w, const std::string& want) {
  if (want.empty()) return true;
  XClassHint hint{};
  if (!XGetClassHint(d, w, &hint)) return false;
  const bool ok = (hint.res_name && want == hint.res_name) ||
                  (hint.res_class && want == hint.res_class);
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return ok;
}

pid_t Launch(char** argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    execv(argv[0], argv);
    _exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
}

// One run: milliseconds from launch to the window mapped, or a negative
// value on a timeout or an early exit.
double OneRun(Display* d, char** argv, const std::string& cls, double timeoutMs) {
  const Window root = DefaultRootWindow(d);
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, True);  // drop events of earlier runs
  const double t0 = Now();
  const pid_t pid = Launch(argv);
  if (pid < 0) return -1;
  double result = -1;
  const int fd = ConnectionNumber(d);
  while (result < 0) {
    while (XPending(d) > 0) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == MapNotify && !ev.xmap.override_redirect) {
        const double t1 = Now();
        if (ClassMatches(d, ev.xmap.window, cls)) {
          result = t1 - t0;
          break;
        }
      }
    }
    if (result >= 0) break;
    const double left = timeoutMs - (Now() - t0);
    if (left <= 0) break;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      std::fprintf(stderr, "windowtime: the program ended before its window was shown\n");
      return -1;
    }
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, std::min(static_cast<int>(left), 50));
  }
  Stop(pid);
  XSelectInput(d, root, NoEventMask);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  std::string cls;
  double timeoutMs = 20000;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--class" && i + 1 < argc) {
      cls = argv[++i];
    } else if (a == "--timeout" && i + 1 < argc) {
      timeoutMs = std::atof(argv[++i]) * 1000;
    } else {
      break;
    }
  }
  if (i >= argc) {
    std::fprintf(stderr,
                 "usage: windowtime [--runs N] [--class NAME] [--timeout SECONDS] PROGRAM "
                 "[ARGS...]\n");
    return 2;
  }
  char** prog = argv + i;
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "windowtime: cannot open the display\n");
    return 2;
  }
  std::vector<double> times;
  for (int r = 1; r <= runs; ++r) {
    const double ms = OneRun(d, prog, cls, timeoutMs);
    if (ms < 0) {
      std::fprintf(stderr, "windowtime: run %d: no window within the time allowed\n", r);
      XCloseDisplay(d);
      return 1;
    }
    std::printf("run %d: %.1f ms\n", r, ms);
    times.push_back(ms);
  }
  XCloseDisplay(d);
  std::sort(times.begin(), times.end());
  const size_t n = times.size();
  const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  std::printf("median: %.1f ms\n", median);
  return 0;
}
