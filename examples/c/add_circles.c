/* Reads an exchange file, adds a circle at the start of every held line and
 * writes every held entity back for the host, through the C interface.
 *   add_circles FILE
 * Build: cc -std=c99 add_circles.c -lm428_exchange */
#include <stdio.h>
#include <stdlib.h>

#include "m428_exchange.h"

#ifdef _WIN32
#include <windows.h>
/* Windows hands main() its arguments in the ANSI code page (CP932 on a
 * Japanese system); the library takes file names in UTF-8. */
static const char *utf8_path(const char *arg) {
  static wchar_t wide[32768];
  static char utf8[3 * 32768];
  if (!MultiByteToWideChar(CP_ACP, 0, arg, -1, wide, 32768) ||
      !WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, (int)sizeof utf8, NULL, NULL))
    return arg;
  return utf8;
}
#else
#define utf8_path(arg) (arg)
#endif

int main(int argc, char **argv) {
  const char *path;
  m428_exchange *ex;
  m428_load_result lr = M428_LOAD_RESULT_INIT; /* results start with their size */
  m428_save_result sr = M428_SAVE_RESULT_INIT;
  m428_line *lines;
  int32_t n, i;

  if (argc != 2) {
    fprintf(stderr, "usage: add_circles FILE\n");
    return 2;
  }
  path = utf8_path(argv[1]);
  ex = m428_create();
  if (!ex) return 2;
  if (m428_open(ex, path, M428_NUL_TERMINATED, &lr) != M428_OK) {
    fprintf(stderr, "add_circles: %s: %s\n", argv[1], lr.reason);
    m428_destroy(ex);
    return 2;
  }
  m428_s_init(ex);           /* the written attributes start afresh */
  m428_send_mem(ex, "hd", 2); /* the host drops what it handed over ... */

  n = m428_count(ex, M428_KIND_LINE);
  lines = (m428_line *)malloc(sizeof *lines * (size_t)(n > 0 ? n : 1));
  if (!lines || m428_read_lines(ex, 0, n, lines) != M428_OK) { /* all lines, one call */
    free(lines);
    m428_destroy(ex);
    return 2;
  }
  for (i = 0; i < n; ++i) /* same attributes as the line */
    m428_add_circle(ex, &lines[i].att, lines[i].x1, lines[i].y1, 5.0);
  free(lines);
  m428_s_ent_all(ex, NULL); /* ... and gets everything back (NULL: nothing overridden) */

  if (m428_save(ex, path, M428_NUL_TERMINATED, &sr) != M428_OK) {
    fprintf(stderr, "add_circles: %s: %s\n", argv[1], sr.reason); /* the file is untouched */
    m428_destroy(ex);
    return 3;
  }
  printf("%d circles added\n", (int)n);
  m428_destroy(ex);
  return 0;
}
