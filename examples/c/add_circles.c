/* Reads an exchange file, adds a circle at the start of every held line and
 * writes every held entity back for the host, through the C interface.
 *   add_circles FILE
 * Build: cc -std=c99 add_circles.c -lm428_exchange */
#include <stdio.h>
#include <stdlib.h>

#include "m428_exchange.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h> /* CommandLineToArgvW */
#ifdef _MSC_VER
#pragma comment(lib, "shell32.lib")
#endif
/* Argument i in UTF-8, the library's encoding of file names. Windows hands
 * main() its arguments in the ANSI code page, which cannot hold every
 * folder's name (a Korean one on a Japanese system): they are taken from
 * the wide command line instead. */
static const char *utf8_arg(char **argv, int i) {
  static char utf8[3 * 32768];
  int n = 0, ok;
  wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &n);
  ok = wide && i < n &&
       WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, utf8, (int)sizeof utf8, NULL, NULL) > 0;
  LocalFree(wide);
  return ok ? utf8 : argv[i];
}
#else
#define utf8_arg(argv, i) ((argv)[i])
#endif

int main(int argc, char **argv) {
  const char *path;
  m428_exchange *ex;
  m428_load_result lr = M428_LOAD_RESULT_INIT; /* results start with their size */
  m428_save_result sr = M428_SAVE_RESULT_INIT;
  m428_line *lines;
  int32_t n, i;
  uint32_t w;

  if (argc != 2) {
    fprintf(stderr, "usage: add_circles FILE\n");
    return 2;
  }
  path = utf8_arg(argv, 1);
  ex = m428_create();
  if (m428_open(ex, path, M428_NUL_TERMINATED, &lr) != M428_OK) {
    fprintf(stderr, "add_circles: %s: %s\n", argv[1], lr.reason);
    m428_destroy(ex);
    return 2;
  }

  n = m428_count(ex, M428_KIND_LINE);
  lines = (m428_line *)malloc(sizeof *lines * (size_t)(n > 0 ? n : 1));
  if (!lines || m428_read_lines(ex, 0, n, lines, sizeof *lines) != M428_OK) { /* all, one call */
    free(lines);
    m428_destroy(ex);
    return 2;
  }
  for (i = 0; i < n; ++i) /* same attributes as the line */
    m428_add_circle(ex, &lines[i].att, lines[i].x1, lines[i].y1, 5.0);
  free(lines);

  /* "hd" (the host drops what it handed over), then every held entity, the
   * circles included, saved over the file (NULL: nothing overridden). */
  if (m428_save_answer(ex, path, M428_NUL_TERMINATED, NULL, &sr) != M428_OK) {
    fprintf(stderr, "add_circles: %s: %s\n", argv[1], sr.reason); /* the file is untouched */
    m428_destroy(ex);
    return 3;
  }
  for (w = 1; w != 0; w <<= 1) /* saved, but in an order that usually is a slip */
    if (sr.warnings & w) fprintf(stderr, "add_circles: warning: %s\n", m428_warning_text(w));
  printf("%d circles added\n", (int)n);
  m428_destroy(ex);
  return 0;
}
