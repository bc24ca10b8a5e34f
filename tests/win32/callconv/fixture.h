/* What the calling-convention check reads: the declarations of
 * fixture.c's functions, in the exchange library's header's form. fx_short
 * is declared with one argument fewer than fixture.c defines, and
 * fx_absent is not defined at all. */
#include <stdint.h>

#define M428_API __declspec(dllimport)
#if defined(_WIN32) && !defined(_WIN64)
#  define M428_CALL __stdcall
#else
#  define M428_CALL
#endif

typedef int32_t fx_status;

M428_API fx_status M428_CALL fx_none(void);
M428_API fx_status M428_CALL fx_mixed(const char *text, double x, int32_t n);
M428_API fx_status M428_CALL fx_switch(uint32_t kind, int32_t v);
M428_API fx_status M428_CALL fx_checked(int32_t *out, size_t n);
M428_API fx_status M428_CALL fx_short(int32_t a, int32_t b);
M428_API fx_status M428_CALL fx_absent(int32_t a);
