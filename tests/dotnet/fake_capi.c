/* A stand-in for libm428_exchange.so that the .NET binding must refuse:
 * it has the functions the binding calls when it first loads the library
 * and answers them as the real library (M428_REAL_LIBRARY) does, but for
 * one fault. Built once per fault (tests/dotnet/CMakeLists.txt):
 *   FAKE_WRONG_SIZE     the two-point solid's record is 8 bytes larger
 *   FAKE_MAJOR          the major version is the header's + 1
 *   FAKE_NO_RECORD_SIZE no m428_record_size, as a library older than it */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include "m428_exchange.h"

/* The real library's function name, or the end of the test program. */
static void *real(const char *name) {
  static void *lib;
  void *f;
  if (!lib) lib = dlopen(M428_REAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  f = lib ? dlsym(lib, name) : NULL;
  if (!f) {
    fprintf(stderr, "fake_capi: %s not found in %s\n", name, M428_REAL_LIBRARY);
    abort();
  }
  return f;
}

uint32_t m428_version(void) {
  uint32_t v = ((uint32_t (*)(void))real("m428_version"))();
#ifdef FAKE_MAJOR
  v = ((uint32_t)(M428_EXCHANGE_VERSION_MAJOR + 1) << 16) | (v & 0xFFFFu);
#endif
  return v;
}

const char *m428_version_string(void) {
#ifdef FAKE_MAJOR
  static char v[16];
  snprintf(v, sizeof v, "%d.0.0", M428_EXCHANGE_VERSION_MAJOR + 1);
  return v;
#else
  return ((const char *(*)(void))real("m428_version_string"))();
#endif
}

#ifndef FAKE_NO_RECORD_SIZE
int32_t m428_record_size(int32_t kind) {
  int32_t size = ((int32_t (*)(int32_t))real("m428_record_size"))(kind);
#ifdef FAKE_WRONG_SIZE
  if (kind == M428_KIND_SOLID2) size += 8;
#endif
  return size;
}
#endif
