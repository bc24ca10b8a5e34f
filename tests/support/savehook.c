/* A save hook for the tests of the real programs, loaded with LD_PRELOAD:
 * it stops a program at a chosen step of saving an answer until the test
 * says go, so that a test can act at that step (press a key, kill the
 * program) however fast or slow the machine is.
 *
 * Environment:
 *   M428_PAUSE_DIR    folder of the handshake: the program creates "paused"
 *                     there when it stops and goes on once "go" exists.
 *                     Without it nothing is paused.
 *   M428_PAUSE_AT     where to stop, once per process:
 *                       write   right after the first write into the
 *                               temporary file of an answer (part of the
 *                               answer is on disk, the rest is being made)
 *                       rename  just before the temporary file of an answer
 *                               is renamed over the exchange file (the whole
 *                               answer is on disk, the exchange file still
 *                               holds the host's bytes)
 *                       read    right after the first read of the exchange
 *                               file that returned bytes (a part of it is
 *                               read, the rest is yet to come: a test can
 *                               change the file while it is read)
 *   M428_PAUSE_CLOCK  "1": once the program goes on, its monotonic clock
 *                     reads an hour later. Whatever the program only
 *                     re-checks after some milliseconds (the window's
 *                     Escape probe) is then checked at its next turn: the
 *                     time a test takes to act is no longer part of the
 *                     outcome.
 *
 *   M428_FAIL_WRITE   "1": every write into the temporary file of an answer
 *                     fails with ENOSPC, as on a full disk (the first
 *                     piece included, so that nothing of the answer lands).
 *   M428_PAUSE_NAME   the exchange file's name (default JWC_TEMP.TXT); the
 *                     temporary file of its answer is ".NAME.<unique>.tmp".
 *                     For "read", the file read is the one named NAME.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int released; /* the pause happened and the test said go */

static const char* pause_dir(void) {
  const char* d = getenv("M428_PAUSE_DIR");
  return d && *d ? d : NULL;
}

static int pause_at(const char* where) {
  const char* at = getenv("M428_PAUSE_AT");
  return pause_dir() && at && strcmp(at, where) == 0;
}

/* The exchange file's name: M428_PAUSE_NAME, JWC_TEMP.TXT by default. */
static const char* exchange_name(void) {
  const char* name = getenv("M428_PAUSE_NAME");
  return name && *name ? name : "JWC_TEMP.TXT";
}

/* ".NAME.<unique>.tmp" for the exchange file's NAME: a temporary answer
 * file. */
static int is_temp_answer(const char* path) {
  const char* name = exchange_name();
  const char* base = strrchr(path, '/');
  base = base ? base + 1 : path;
  const size_t n = strlen(base), k = strlen(name);
  return n > k + 6 && base[0] == '.' && strncmp(base + 1, name, k) == 0 && base[k + 1] == '.' &&
         strcmp(base + n - 4, ".tmp") == 0;
}

/* The file open at fd is the exchange file: its name is NAME. */
static int fd_is_exchange(int fd) {
  char link[64], path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return 0;
  path[n] = '\0';
  const char* base = strrchr(path, '/');
  return strcmp(base ? base + 1 : path, exchange_name()) == 0;
}

static int fd_is_temp_answer(int fd) {
  char link[64], path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return 0;
  path[n] = '\0';
  return is_temp_answer(path);
}

/* Says "paused" and waits for "go"; an observable state, not a time. */
static void hold(void) {
  const int saved = errno;
  char paused[PATH_MAX], go[PATH_MAX];
  snprintf(paused, sizeof paused, "%s/paused", pause_dir());
  snprintf(go, sizeof go, "%s/go", pause_dir());
  const int fd = open(paused, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) close(fd);
  const struct timespec step = {0, 1000000};  /* 1 ms between looks */
  while (access(go, F_OK) != 0) nanosleep(&step, NULL);
  released = 1;
  errno = saved;
}

static int fail_writes(void) {
  const char* f = getenv("M428_FAIL_WRITE");
  return f && strcmp(f, "1") == 0;
}

ssize_t write(int fd, const void* buf, size_t count) {
  static ssize_t (*real)(int, const void*, size_t);
  if (!real) real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  if (count > 0 && fail_writes() && fd_is_temp_answer(fd)) {
    errno = ENOSPC;
    return -1;
  }
  const ssize_t r = real(fd, buf, count);
  if (!released && r > 0 && pause_at("write") && fd_is_temp_answer(fd)) hold();
  return r;
}

ssize_t read(int fd, void* buf, size_t count) {
  static ssize_t (*real)(int, void*, size_t);
  if (!real) real = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
  const ssize_t r = real(fd, buf, count);
  if (!released && r > 0 && pause_at("read") && fd_is_exchange(fd)) hold();
  return r;
}

int rename(const char* from, const char* to) {
  static int (*real)(const char*, const char*);
  if (!real) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  if (!released && pause_at("rename") && is_temp_answer(from)) hold();
  return real(from, to);
}

int clock_gettime(clockid_t clock, struct timespec* ts) {
  static int (*real)(clockid_t, struct timespec*);
  if (!real) real = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
  const int r = real(clock, ts);
  const int monotonic = clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_RAW ||
                        clock == CLOCK_MONOTONIC_COARSE || clock == CLOCK_BOOTTIME;
  if (r == 0 && released && monotonic) {
    const char* c = getenv("M428_PAUSE_CLOCK");
    if (c && strcmp(c, "1") == 0) ts->tv_sec += 3600;
  }
  return r;
}
