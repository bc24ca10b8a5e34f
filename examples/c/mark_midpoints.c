/* mark_midpoints: marks the middle of every selected line with a point.
 * The CAD starts it with JWC_TEMP.TXT beside it; a FILE argument is for tests.
 * Build: cc -std=c99 mark_midpoints.c -lm428_exchange */
#ifndef _WIN32
#define _POSIX_C_SOURCE 200112L /* readlink */
#include <unistd.h>
#else
#include <windows.h>
#include <shellapi.h> /* CommandLineToArgvW */
#ifdef _MSC_VER
#pragma comment(lib, "shell32.lib")
#endif
#endif
#include <stdio.h>
#include <string.h>

#include "m428_exchange.h"

/* JWC_TEMP.TXT beside the program, in UTF-8 (its folder may have a Japanese name). */
static const char *beside_program(char *buf, int cap) {
  int n = 0;
  char *end;
#ifdef _WIN32
  wchar_t w[4096];
  DWORD len = GetModuleFileNameW(NULL, w, 4096);
  if (len > 0 && len < 4096) n = WideCharToMultiByte(CP_UTF8, 0, w, (int)len, buf, cap - 16, 0, 0);
#else
  n = (int)readlink("/proc/self/exe", buf, (size_t)cap - 16);
#endif
  for (end = buf + (n > 0 ? n : 0); end > buf && end[-1] != '/' && end[-1] != '\\';) --end;
  strcpy(end, "JWC_TEMP.TXT");
  return buf;
}

/* Argument i in UTF-8; on Windows from the wide command line (main's argv
 * is in the ANSI code page, which cannot hold every folder's name). */
static const char *utf8_arg(char **argv, int i, char *buf, int cap) {
#ifdef _WIN32
  int n = 0, ok;
  wchar_t **w = CommandLineToArgvW(GetCommandLineW(), &n);
  ok = w && i < n && WideCharToMultiByte(CP_UTF8, 0, w[i], -1, buf, cap, 0, 0) > 0;
  LocalFree(w);
  return ok ? buf : argv[i];
#else
  (void)buf, (void)cap;
  return argv[i];
#endif
}

int main(int argc, char **argv) {
  char own[4096];
  const char *path =
      argc > 1 ? utf8_arg(argv, 1, own, sizeof own) : beside_program(own, sizeof own);
  m428_load_result lr = M428_LOAD_RESULT_INIT;
  m428_save_result sr = M428_SAVE_RESULT_INIT;
  m428_exchange *ex = m428_create();
  m428_line l;
  int32_t i, n, status = 0;
  uint32_t w;

  if (m428_open(ex, path, M428_NUL_TERMINATED, &lr) != M428_OK) {
    fprintf(stderr, "cannot read %s: %s\n", path, lr.reason); /* nothing written */
    status = 2;
  } else if ((n = m428_count(ex, M428_KIND_LINE)) == 0) {
    fprintf(stderr, "no line selected: the drawing stays as it is\n");
    status = 1;
  } else {
    for (i = 0; i < n; ++i) {
      m428_read_lines(ex, i, 1, &l, sizeof l);
      m428_add_point(ex, &l.att, (l.x1 + l.x2) / 2, (l.y1 + l.y2) / 2);
    }
    /* "hd", then every held entity, the points last: the whole answer, saved */
    if (m428_save_answer(ex, path, M428_NUL_TERMINATED, NULL, &sr) != M428_OK) {
      fprintf(stderr, "cannot save %s: %s\n", path, sr.reason); /* file untouched */
      status = 3;
    }
    for (w = 1; w != 0; w <<= 1) /* saved, but in an order that usually is a slip */
      if (sr.warnings & w) fprintf(stderr, "warning: %s\n", m428_warning_text(w));
  }
  m428_destroy(ex);
  return status;
}
