/* A 32-bit Windows program that uses the exchange library as Visual Basic 6,
 * VBA or Delphi do: without its header, each function declared here
 * stdcall and found in m428_exchange.dll by its plain name. It converts
 * the lines of every FILE into line solids and answers over FILE, as
 * line2solid does (exit status 0 answered, 1 no line, 2 not read, 3 not
 * saved, 4 a function missing or a call that left the stack pointer
 * elsewhere than it found it: the convention is not the one declared).
 *   stdcall_l2s FILE...      (for more than one, the worst status)
 * Build: i686-w64-mingw32-gcc -std=c99 stdcall_l2s.c  (no import library) */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>
#include <shellapi.h>

typedef struct exchange exchange;           /* the opaque handle */
typedef struct save_result {                /* m428_save_result, 544 bytes */
  uint32_t size;
  int32_t status;
  uint32_t first_replaced, warnings;
  uint64_t replaced, first_replaced_line;
  char reason[512];
} save_result;

typedef uint32_t(__stdcall *version_fn)(void);
typedef exchange *(__stdcall *create_fn)(void);
typedef void(__stdcall *destroy_fn)(exchange *);
typedef int32_t(__stdcall *open_fn)(exchange *, const char *, size_t, void *);
typedef int32_t(__stdcall *count_fn)(const exchange *, int32_t);
typedef int32_t(__stdcall *refuse_fn)(exchange *, int32_t);
typedef int32_t(__stdcall *save_fn)(exchange *, const char *, size_t, save_result *);

static version_fn version;
static create_fn create;
static destroy_fn destroy;
static open_fn open_file;
static count_fn count;
static refuse_fn refuse;
static save_fn save_lines_to_solids;

/* The stack pointer around one call: a function that does not remove its
 * own arguments (cdecl), or removes others, moves it. */
#define STACK(sp) __asm__ volatile("movl %%esp, %0" : "=r"(sp))
#define CHECKED(call, what)                                                   \
  do {                                                                        \
    uint32_t before_, after_;                                                 \
    STACK(before_);                                                           \
    call;                                                                     \
    STACK(after_);                                                            \
    if (before_ != after_) {                                                  \
      fprintf(stderr, "stdcall_l2s: %s moved the stack pointer by %ld bytes\n", \
              what, (long)after_ - (long)before_);                            \
      fflush(stderr); /* no return through a frame the stack no longer has */ \
      ExitProcess(4);                                                         \
    }                                                                         \
  } while (0)

static FARPROC find(HMODULE dll, const char *name) {
  FARPROC f = GetProcAddress(dll, name);
  if (!f) fprintf(stderr, "stdcall_l2s: m428_exchange.dll exports no %s\n", name);
  return f;
}

static int convert(const wchar_t *file) {
  char path[3 * 32768];
  exchange *ex;
  int32_t status, lines = 0, st = 0;
  save_result sr;
  if (!WideCharToMultiByte(CP_UTF8, 0, file, -1, path, (int)sizeof path, NULL, NULL)) return 2;
  CHECKED(ex = create(), "m428_create");
  if (!ex) return 2;
  CHECKED(st = refuse(ex, 1), "m428_set_refuse_replacement");
  CHECKED(status = open_file(ex, path, strlen(path), NULL), "m428_open");
  if (status == 0) CHECKED(lines = count(ex, 1), "m428_count");
  if (status != 0) {
    st = 2;
  } else if (lines == 0) {
    st = 1;
  } else {
    memset(&sr, 0, sizeof sr);
    sr.size = sizeof sr;
    CHECKED(status = save_lines_to_solids(ex, path, strlen(path), &sr),
            "m428_save_lines_to_solids");
    st = status == 0 ? 0 : 3;
    if (st) fprintf(stderr, "stdcall_l2s: %s\n", sr.reason);
  }
  CHECKED(destroy(ex), "m428_destroy");
  return st;
}

int main(void) {
  int argc = 0, i, worst = 0, st;
  wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  HMODULE dll = LoadLibraryW(L"m428_exchange.dll");
  uint32_t v = 0;
  if (!dll) {
    fprintf(stderr, "stdcall_l2s: m428_exchange.dll could not be loaded (error %lu)\n",
            (unsigned long)GetLastError());
    return 4;
  }
  version = (version_fn)(void (*)(void))find(dll, "m428_version");
  create = (create_fn)(void (*)(void))find(dll, "m428_create");
  destroy = (destroy_fn)(void (*)(void))find(dll, "m428_destroy");
  open_file = (open_fn)(void (*)(void))find(dll, "m428_open");
  count = (count_fn)(void (*)(void))find(dll, "m428_count");
  refuse = (refuse_fn)(void (*)(void))find(dll, "m428_set_refuse_replacement");
  save_lines_to_solids = (save_fn)(void (*)(void))find(dll, "m428_save_lines_to_solids");
  if (!version || !create || !destroy || !open_file || !count || !refuse ||
      !save_lines_to_solids)
    return 4;
  CHECKED(v = version(), "m428_version");
  if (v >> 16 != 3) {
    fprintf(stderr, "stdcall_l2s: version %lu of the library, not 3\n", (unsigned long)(v >> 16));
    return 4;
  }
  for (i = 1; i < argc; ++i) {
    st = convert(argv[i]);
    if (st > worst) worst = st;
  }
  LocalFree(argv);
  return worst;
}
