/* Functions whose code the calling-convention check follows: no arguments,
 * a double among them, a jump table, a path that never returns, a tail
 * call. Built twice, with FX_CALL empty (cdecl) and __stdcall. */
#include <stdint.h>
#include <stdlib.h>

#ifndef FX_CALL
#  define FX_CALL
#endif
#define FX_API __declspec(dllexport)

static volatile int32_t sink;

FX_API int32_t FX_CALL fx_none(void) { return sink; }

FX_API int32_t FX_CALL fx_mixed(const char *text, double x, int32_t n) {
  if (!text) return -1;
  return (int32_t)(x * n) + text[0];
}

FX_API int32_t FX_CALL fx_switch(uint32_t kind, int32_t v) {
  switch (kind) {
    case 0: return v + 3;
    case 1: return v * 7;
    case 2: return v - sink;
    case 3: return v ^ 0x55;
    case 4: return v / 3;
    case 5: return sink = v;
    case 6: return v << 2;
    case 7: return -v;
    default: return -2;
  }
}

__attribute__((noinline)) static int32_t sum(const int32_t *p, size_t n) {
  int32_t s = 0;
  while (n--) s += *p++ * sink;
  return s;
}

FX_API int32_t FX_CALL fx_checked(int32_t *out, size_t n) {
  if (!out) abort();
  if (n == 0) return 0;
  return sum(out, n);
}

FX_API int32_t FX_CALL fx_short(int32_t a, int32_t b, int32_t c) { return a * b + c + sink; }
