/* move_texts: moves every selected text DX to the right (default 10) and gives
 * every selected entity back. Each text keeps its size, colour, font and its
 * place among the entities; nothing else changes.
 *   move_texts FILE [DX]
 * Build: cc -std=c99 move_texts.c -lm428_exchange */
#include <stdio.h>
#include <stdlib.h>

#include "m428_exchange.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h> /* CommandLineToArgvW */
#ifdef _MSC_VER
#pragma comment(lib, "shell32.lib")
#endif
/* Argument i in UTF-8, from the wide command line (main's argv is in the
 * ANSI code page, which cannot hold every folder's name). */
static const char *utf8_arg(char **argv, int i, char *buf, int cap) {
  int n = 0, ok;
  wchar_t **w = CommandLineToArgvW(GetCommandLineW(), &n);
  ok = w && i < n && WideCharToMultiByte(CP_UTF8, 0, w[i], -1, buf, cap, 0, 0) > 0;
  LocalFree(w);
  return ok ? buf : argv[i];
}
#else
#define utf8_arg(argv, i, buf, cap) ((void)(buf), (void)(cap), (argv)[i])
#endif

int main(int argc, char **argv) {
  char buf[4096];
  const char *path = argc > 1 ? utf8_arg(argv, 1, buf, sizeof buf) : NULL;
  double dx = argc > 2 ? atof(argv[2]) : 10.0;
  m428_load_result lr = M428_LOAD_RESULT_INIT;
  m428_save_result sr = M428_SAVE_RESULT_INIT;
  m428_exchange *ex;
  m428_text *texts;
  int32_t i, n;
  uint32_t w;

  if (argc < 2) {
    fprintf(stderr, "usage: move_texts FILE [DX]\n");
    return 2;
  }
  ex = m428_create();
  if (m428_open(ex, path, M428_NUL_TERMINATED, &lr) != M428_OK) {
    fprintf(stderr, "move_texts: cannot read %s: %s\n", path, lr.reason);
    m428_destroy(ex);
    return 2;
  }
  n = m428_count(ex, M428_KIND_TEXT);
  texts = (m428_text *)malloc(sizeof *texts * (size_t)(n > 0 ? n : 1));
  if (!texts || m428_read_texts(ex, 0, n, texts, sizeof *texts) != M428_OK) { /* every text */
    free(texts);
    m428_destroy(ex);
    return 2;
  }
  for (i = 0; i < n; ++i) texts[i].x1 += dx;
  m428_write_texts(ex, 0, n, texts, sizeof *texts); /* back in place, settings and order kept */
  free(texts);

  /* "hd", then everything back, the texts moved: the whole answer, saved */
  if (m428_save_answer(ex, path, M428_NUL_TERMINATED, NULL, &sr) != M428_OK) {
    fprintf(stderr, "move_texts: cannot save %s: %s\n", path, sr.reason); /* file untouched */
    m428_destroy(ex);
    return 3;
  }
  for (w = 1; w != 0; w <<= 1) /* saved, but in an order that usually is a slip */
    if (sr.warnings & w) fprintf(stderr, "move_texts: warning: %s\n", m428_warning_text(w));
  printf("%d texts moved\n", (int)n);
  m428_destroy(ex);
  return 0;
}
