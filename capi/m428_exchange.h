/* m428_exchange: the exchange library for every language.
 *
 * A plain C99 interface over the exchange library: open the exchange file
 * JWC_TEMP.TXT that the CAD host writes for an external tool, read what it
 * holds in bulk into arrays of plain structs, change it, add entities,
 * write the records of an answer and save it for the host. Built as one
 * shared library (libm428_exchange.so.3 on Linux, m428_exchange.dll on
 * Windows) that any language with a C foreign-function interface can call:
 * C, C#, Visual Basic, Delphi, Python.
 *
 *   m428_exchange *ex = m428_create();
 *   m428_load_result lr = M428_LOAD_RESULT_INIT;
 *   m428_save_result sr = M428_SAVE_RESULT_INIT;
 *   if (m428_open(ex, "JWC_TEMP.TXT", M428_NUL_TERMINATED, &lr) != M428_OK) { lr.reason }
 *   m428_add_circle(ex, NULL, 0.0, 0.0, 5.0);  NULL: the host's current attributes
 *   m428_save_answer(ex, "JWC_TEMP.TXT", M428_NUL_TERMINATED, NULL, &sr);
 *                        "hd", every held entity, saved; sr.warnings, sr.reason
 *   m428_destroy(ex);
 *
 * After m428_open the handle is ready to write an answer. m428_save_answer
 * writes the common one: "hd" (the host drops what it handed over), every
 * held entity with the attribute records it needs, saved atomically. The
 * records can also be written one by one (m428_send_mem, m428_s_*, the
 * replay m428_s_ent_all) and saved with m428_save; every save then says in
 * its result's warnings when the order of the answer is one that usually
 * loses the user's work (M428_WARN_*).
 *
 * ------------------------------------------------------------------------
 * For authors in C#, Visual Basic, Delphi and Python
 *
 *   - There are two DLLs, both named m428_exchange.dll: one for 64-bit
 *     processes (x86-64) and one for 32-bit processes (x86); a process
 *     loads the one of its own kind. On 64-bit Windows there is one
 *     calling convention (C#: CallingConvention.Winapi or Cdecl, Delphi:
 *     stdcall or cdecl, both mean it). On 32-bit Windows every function is
 *     stdcall, the Windows API's convention, exported under its plain name:
 *     declare it stdcall in Delphi, Declare in VB6 and VBA,
 *     CallingConvention.Winapi in C#, ctypes.WinDLL in Python. M428_CALL,
 *     in every declaration, names it. A pointer and a size_t are 4 bytes
 *     in a 32-bit process, 8 in a 64-bit one; no struct holds either, so
 *     every struct has the same layout in both.
 *   - Integers are int32_t (C# int, VB Integer, Delphi Integer) unless a
 *     declaration says uint32_t, uint64_t (C# ulong) or size_t (a
 *     pointer's size: C# UIntPtr, Delphi NativeUInt); doubles are IEEE
 *     doubles. Every struct is laid out with C's natural alignment and has
 *     no implicit padding (its size stands beside it); declare it field
 *     for field, sequentially, its reserved fields included (a Delphi
 *     "packed record" that leaves one out is a few bytes short). Every call that takes an array of records
 *     takes the size of one record as the caller declared it (item_size:
 *     sizeof *array); a size that is not this library's is refused
 *     (M428_E_ARGUMENT, and m428_last_error names the record and both
 *     sizes) and nothing is read or written.
 *   - Texts are UTF-8, in and out: a pointer and a length in bytes (the
 *     one exception, m428_read_strings16, says so). The length
 *     M428_NUL_TERMINATED means the text ends at its first NUL byte.
 *     A text that is not valid UTF-8, or that holds a NUL, CR or LF (each
 *     would end a line of the answer), is refused (M428_E_BAD_TEXT) and
 *     nothing is changed: convert to UTF-8 first (C#: Encoding.UTF8.GetBytes;
 *     never the system's ANSI code page). A file name may hold CR and LF,
 *     not NUL. A NULL text with length 0 or M428_NUL_TERMINATED is the
 *     empty text.
 *   - Indices count from 0 everywhere: positions in a kind's array, in the
 *     entity index, in the answer, and the indicated points (index i holds
 *     point number i + 1).
 *   - A handle is a value, not an address: it names one drawing of the
 *     library's table until m428_destroy, and never a later one. A handle
 *     that is NULL, destroyed or never made by m428_create gives
 *     M428_E_HANDLE (a function that returns a count: -1); destroying it
 *     again does nothing. Calls on one handle from several threads are
 *     taken one at a time (a call waits for the one before it); different
 *     handles are independent.
 *
 * Conventions
 *   - Every function that can fail returns an m428_status: M428_OK (0) or a
 *     negative code. Nothing is ever thrown across this interface, no C++
 *     type crosses it, and no bad argument crashes it: a handle that is not
 *     live, a NULL pointer, a count or position outside what is held, a
 *     size that does not match, each gives its status. m428_last_error
 *     gives the reason of the handle's last failed call, in a sentence.
 *   - Buffers the caller provides are never written past. Every function
 *     that fills a buffer says whether it writes a terminating NUL and what
 *     it does when the buffer is too small (it then writes nothing and
 *     returns M428_E_SMALL with the size needed).
 *   - Bulk readers and writers take `first` and `count`: elements first ..
 *     first + count - 1 of what is held; outside it, M428_E_RANGE and
 *     nothing is read or written. count 0 is allowed (the array may then be
 *     NULL).
 *   - Structs that the library fills as a single result, and the options
 *     struct, start with their own size: set `size` to sizeof the struct
 *     before the call (the *_INIT macros and m428_replay_options_init do
 *     it). A size the library does not know gives M428_E_ARGUMENT and
 *     nothing is written. The arrays of records have no size field: the
 *     calls that take them take item_size instead.
 *   - A result struct (m428_load_result, m428_save_result) is filled by
 *     every call that takes one, whether it succeeds or fails, as long as
 *     its size is right: a failure leaves in it what failed and why.
 *
 * Words of the exchange format, kept in the names
 *   zumen     the drawing (its file name, its sheet size)
 *   mojisyu   a text type: one of the ten sizes and colours of the header
 *   jikukaku  the drawing's axis angle
 *   zusun     the "bz" record (the drawing's dimension setting), repeated
 *             by the replay when the file held it
 *   lgrp, lay layer group 0..15, and layer 0..15 within it
 *   col, ltp, wid  colour, line type, line width (the host's codes)
 *   mjs, mbs  text type and the text's "cc" digit (0..8)
 *   pcol, scol     point colour, solid colour (a packed RGB value)
 *   bai, ang  a mark's scale factor and angle
 *   he, ka    flatness ratio and axis angle of arcs and arc solids
 *   sa, ea, da     start angle, end angle, angle span
 *   ipno      the indicated point ("hhp") an entity refers to
 *   s_*       write one record of the answer (into the output buffer)
 *   a_*       set the attributes that entities added later take
 *   add_*     add one entity to what is held
 *   mode      of colour and line-type arguments: 1 means the tool's own
 *             numbering (a colour as a packed RGB value, matched to the
 *             nearest of the host's colours; a line type 1..9), any other
 *             value means the host's own code, taken as it is.
 *
 * ABI rule. m428_version() >> 16 is the major version; this header is
 * version 3 (the .so's soname is libm428_exchange.so.3). Within one major
 * version:
 *   - no function is removed and no signature changes;
 *   - the layout of every struct and the value of every constant stay as
 *     they are; a result or options struct grows only at its end, and the
 *     library keeps accepting every size it accepted before;
 *   - new functions, new constants and new negative status codes may be
 *     added (a caller treats any status other than M428_OK as failure).
 * A program built against version X.Y runs with every library X.Z, Z >= Y;
 * a program that loads the library at run time checks
 * m428_version() >> 16 == X at start. Any other change makes a new major
 * version, with a new soname.
 */
#ifndef M428_EXCHANGE_H
#define M428_EXCHANGE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(M428_EXCHANGE_BUILD)
#    define M428_API __declspec(dllexport)
#  else
#    define M428_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) && defined(M428_EXCHANGE_BUILD)
#  define M428_API __attribute__((visibility("default")))
#else
#  define M428_API
#endif

/* The calling convention of every function. On 32-bit Windows it is the
 * standard Windows convention, stdcall (the Windows API's own: the function
 * removes its arguments from the stack), which Visual Basic 6, VBA and
 * every 32-bit language can declare; the DLL exports the plain names
 * (m428_open, not _m428_open@16). Everywhere else a platform has one C
 * convention, and the macro is empty. */
#if defined(_WIN32) && !defined(_WIN64)
#  define M428_CALL __stdcall
#else
#  define M428_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define M428_EXCHANGE_VERSION_MAJOR 3
#define M428_EXCHANGE_VERSION_MINOR 0
#define M428_EXCHANGE_VERSION_PATCH 0

/* A text length meaning "up to the first NUL byte". */
#define M428_NUL_TERMINATED ((size_t)-1)

/* ------------------------------------------------------------------------ */
/* Status codes */
typedef int32_t m428_status;
enum {
  M428_OK = 0,
  M428_E_ARGUMENT = -1,  /* a NULL pointer, a value out of range, a call out of
                            place, a record size or a struct's size field that
                            is not the library's: m428_last_error says which */
  M428_E_RANGE = -2,     /* first/count outside what is held */
  M428_E_BAD_TEXT = -3,  /* a text that is not valid UTF-8, or holds a NUL, CR
                            or LF (a file name: a NUL) */
  M428_E_NO_MEMORY = -4, /* out of memory; a record that was not stored makes
                            every save refuse the incomplete answer */
  M428_E_LOAD = -5,      /* the file could not be read: see m428_load_result */
  M428_E_SAVE = -6,      /* the answer was not saved: see m428_save_result */
  M428_E_SMALL = -7,     /* the caller's buffer is too small: nothing was
                            written; the size needed is reported */
  /* -8 is not used (version 1 had a code for an abandoned replay, which
     cannot happen: the library never asks for the Escape key). */
  M428_E_INTERNAL = -9,  /* an unexpected failure inside the library */
  M428_E_HANDLE = -10    /* not a live handle: NULL, destroyed, or never made
                            by m428_create; nothing was done */
};

/* Entity kinds: the code of an index entry (m428_ent_no.kind). */
enum {
  M428_KIND_REMOVED = 0, /* skipped by everything that walks the index */
  M428_KIND_LINE = 1,
  M428_KIND_CIRCLE = 2,
  M428_KIND_ARC = 3,
  M428_KIND_TEXT = 4,
  M428_KIND_POINT = 5,
  M428_KIND_MARK = 6,
  M428_KIND_DIM = 7,     /* dimension */
  M428_KIND_BLOCK = 8,   /* block reference: read, never written back */
  M428_KIND_SOLID2 = 9,  /* "sl" with two points: a line solid */
  M428_KIND_SOLID3 = 10, /* "sl" with three points */
  M428_KIND_SOLID4 = 11, /* "sl" with four points */
  M428_KIND_SOLIDC = 12, /* arc solid "sc" */
  M428_KIND_SOLIDE = 13, /* arc solid "se" */
  M428_KIND_SOLIDO = 14, /* ring solid "so" */
  M428_KIND_SOLIDG = 15  /* ring solid "sg" */
};

/* What a load found (m428_load_result.status). */
enum {
  M428_LOAD_OK = 0,
  M428_LOAD_NOT_FOUND = 1,     /* no file (or a folder) at the path */
  M428_LOAD_OPEN_FAILED = 2,   /* exists but cannot be opened */
  M428_LOAD_READ_FAILED = 3,   /* an I/O error while reading, or the file
                                  changed while it was read */
  M428_LOAD_DECODE_FAILED = 4, /* bytes that do not decode; see error_offset */
  M428_LOAD_TOO_LARGE = 5,     /* larger than the loader accepts (2 GiB) */
  M428_LOAD_NO_MEMORY = 6,     /* not enough memory to read it */
  M428_LOAD_NOT_TRIED = 7      /* the call was refused before the file was
                                  tried: a handle that is not live, a NULL
                                  path, or a path that is not valid UTF-8 */
};

/* How a save ended (m428_save_result.status). */
enum {
  M428_SAVE_OK = 0,
  M428_SAVE_FAILED = 1,    /* the file could not be written, or the answer is
                              incomplete (a record was lost for lack of
                              memory); the target keeps its previous bytes */
  M428_SAVE_REFUSED = 2,   /* refused: a character of a text would have become
                              "?" (m428_set_refuse_replacement) */
  M428_SAVE_NOT_TRIED = 3  /* the call was refused before anything was written:
                              a handle that is not live, a NULL path, a path
                              that is not valid UTF-8, options of a wrong
                              size, or an answer m428_save_answer cannot
                              start from */
};

/* The file's encoding (m428_load_result.encoding). */
enum {
  M428_ENCODING_ANSI = 0,    /* no byte-order mark: CP932, the system's code page on Windows */
  M428_ENCODING_UTF8 = 1,    /* EF BB BF */
  M428_ENCODING_UTF16LE = 2, /* FF FE */
  M428_ENCODING_UTF16BE = 3  /* FE FF */
};

/* Which text of the header m428_get_text returns. */
enum {
  M428_TEXT_ZUMEN_FILE = 0, /* the drawing's file name ("file="); index unused */
  M428_TEXT_CUR_FONT = 1,   /* the host's current font; index unused */
  M428_TEXT_LGRP_NAME = 2,  /* name of layer group index (0..15) */
  M428_TEXT_LAY_NAME = 3    /* name of layer index = group * 16 + layer (0..255) */
};

/* Which string of an entity the bulk string reader and writer handle. */
enum {
  M428_STRING_TEXT = 0, /* texts: the text; dims: the dimension text; blocks: the name */
  M428_STRING_FONT = 1  /* texts and dims: the font name */
};

/* The keep value of the replay's overrides (m428_replay_options). */
#define M428_KEEP (-1)

/* The warnings of a save (m428_save_result.warnings, m428_answer_warnings):
 * bits, each a call order that saves an answer the host applies as it
 * stands, but that usually is a slip. The answer is saved all the same (a
 * tool that deletes what it was handed answers "hd" alone, say);
 * m428_warning_name and m428_warning_text name each and say it. */
enum {
  M428_WARN_NOTHING_BACK = 1,       /* "hd" alone: the host deletes the whole
                                       selection and gets nothing back */
  M428_WARN_TWICE = 2,              /* entities the host keeps written again: a
                                       replay without "hd", or two replays */
  M428_WARN_HD_NOT_FIRST = 4,       /* "hd" stands after other lines */
  M428_WARN_ADDED_NOT_WRITTEN = 8,  /* entities added after the last replay (or
                                       with none) are not in the answer */
  M428_WARN_AFTER_STREAMED_SAVE = 16 /* m428_save after m428_s_ent_all_save (or
                                        m428_save_answer) with nothing written
                                        since: nothing was written, and the
                                        file keeps the streamed answer */
};

/* ------------------------------------------------------------------------ */
/* Results and options. Each starts with its size: set size to sizeof the
 * struct before the call (the _INIT macros do). */

typedef struct m428_load_result { /* 544 bytes */
  uint32_t size;         /* sizeof(m428_load_result), set by the caller */
  int32_t status;        /* M428_LOAD_* */
  int32_t encoding;      /* M428_ENCODING_* */
  uint32_t reserved;
  uint64_t bytes;        /* size of the file */
  uint64_t error_offset; /* M428_LOAD_DECODE_FAILED: byte offset of the first bad byte */
  char reason[512];      /* one English sentence for a user, UTF-8, NUL-terminated
                            ("" when read); cut at a character when longer */
} m428_load_result;
#define M428_LOAD_RESULT_INIT { sizeof(m428_load_result), 0, 0, 0, 0, 0, "" }

typedef struct m428_save_result { /* 544 bytes */
  uint32_t size;           /* sizeof(m428_save_result), set by the caller */
  int32_t status;          /* M428_SAVE_* */
  uint32_t first_replaced; /* the first character of the answer that its encoding
                              cannot hold (a code point), 0 when there is none */
  uint32_t warnings;       /* M428_WARN_* bits of the answer's order, 0 none */
  uint64_t replaced;       /* how many such characters: written as "?", or the
                              reason of M428_SAVE_REFUSED */
  uint64_t first_replaced_line; /* the answer's line of the first one, from 1 */
  char reason[512];        /* one English sentence for a user, UTF-8, NUL-terminated */
} m428_save_result;
#define M428_SAVE_RESULT_INIT { sizeof(m428_save_result), 0, 0, 0, 0, 0, "" }

/* The overrides of a replay (m428_s_ent_all and its kin): every held entity
 * is written with its own attributes, except those given here. */
typedef struct m428_replay_options { /* 36 bytes */
  uint32_t size;     /* sizeof(m428_replay_options), set by the caller */
  int32_t lgrp;      /* layer group for every entity: 0..15; any other value keeps */
  int32_t lay;       /* layer for every entity: 0..15; any other value keeps */
  int32_t col;       /* colour (host code); M428_KEEP keeps. 10 on solids: solid_rgb */
  int32_t ltp;       /* line type (host code); M428_KEEP keeps */
  int32_t wid;       /* line width; M428_KEEP keeps */
  int32_t text_col;  /* text colour (texts then take an explicit size); M428_KEEP keeps */
  int32_t cc;        /* the texts' "cc" digit 0..8; M428_KEEP keeps */
  int32_t solid_rgb; /* the packed RGB value solids take when col is 10 */
} m428_replay_options;
/* Keep everything: the replay writes what is held as it is. */
#define M428_REPLAY_OPTIONS_INIT \
  { sizeof(m428_replay_options), M428_KEEP, M428_KEEP, M428_KEEP, M428_KEEP, M428_KEEP, \
    M428_KEEP, M428_KEEP, 0 }

/* What the replays wrote and what they did not write, by reason. Counted
 * from m428_s_init on, over every replay since. */
typedef struct m428_replay_counts { /* 32 bytes */
  uint32_t size;       /* sizeof(m428_replay_counts), set by the caller */
  int32_t written;     /* entities written */
  int32_t degenerate;  /* too small to draw: points that coincide within 1e-10, a
                          radius of at most 1e-10, a zero flatness ratio or text
                          direction, a ring whose inner radius is not inside */
  int32_t not_finite;  /* a coordinate, size or angle that is not a finite number */
  int32_t bad_code;    /* arc solids whose code the host does not take
                          ("sc": 0, 5, 100, -1; "se": 0, 100) */
  int32_t blank_text;  /* texts of nothing but blanks and control characters */
  int32_t blocks;      /* block references: the format cannot carry them back */
  int32_t not_held;    /* index entries that point at no held entity (only after
                          a C++ program changed the arrays or the index) */
} m428_replay_counts;
#define M428_REPLAY_COUNTS_INIT { sizeof(m428_replay_counts), 0, 0, 0, 0, 0, 0, 0 }

/* ------------------------------------------------------------------------ */
/* Plain records: the elements of the bulk arrays. No size field; their
 * layout is fixed within a major version. */

/* The attributes of one entity. 28 bytes. */
typedef struct m428_attr {
  int32_t ipno; /* indicated point number 1..99 the entity refers to ("hhp"), 0 none;
                   never written back */
  int32_t lgrp; /* layer group 0..15 ("lg") */
  int32_t lay;  /* layer 0..15 within the group ("ly") */
  int32_t col;  /* colour ("lc"); texts: text colour; solids: 10 = own colour */
  int32_t ltp;  /* line type ("lt") */
  int32_t wid;  /* line width ("lw") */
  int32_t attr; /* attribute bits 1, 2, 4, 8, 16 ("z1".."z5") */
} m428_attr;

/* One entry of the entity index. 8 bytes. */
typedef struct m428_ent_no {
  int32_t kind; /* M428_KIND_* */
  int32_t no;   /* position in the kind's array, from 0 */
} m428_ent_no;

/* A line: the bare record "x1 y1 x2 y2". 64 bytes. */
typedef struct m428_line {
  m428_attr att;
  int32_t crv_no; /* curve run ("pl") it came in; 0 for a single line */
  double x1, y1, x2, y2;
} m428_line;

/* A circle "ci cx cy r". 56 bytes. */
typedef struct m428_circle {
  m428_attr att;
  int32_t reserved;
  double cx, cy, r;
} m428_circle;

/* An arc "ci cx cy r sa ea he ka". 88 bytes. */
typedef struct m428_arc {
  m428_attr att;
  int32_t reserved;
  double cx, cy, r;
  double sa, ea; /* start and end angle, degrees */
  double he;     /* flatness ratio (1: a circular arc) */
  double ka;     /* axis angle, degrees */
} m428_arc;

/* A text "ch x1 y1 x2 y2 "text" (keyword by no). 96 bytes. */
typedef struct m428_text {
  m428_attr att;   /* att.col is the colour of the text */
  int32_t no;      /* keyword: ch 0, cv 1, cs 2, cr 3, co 4, cp 5, ct 6, ck 7, cz 8, c2 9 */
  int32_t cc;      /* the "cc" digit 0..8 */
  int32_t cn;      /* text type (mojisyu): 1..10 a type of the header; other values:
                      explicit size mw, mh, md */
  double mw, mh, md; /* character width, height, D value (spacing) */
  double x1, y1;     /* where the text starts */
  double x2, y2;     /* its direction */
  /* The text and the font name: m428_read_strings, m428_write_strings. */
} m428_text;

/* A point "pt x y". 48 bytes. */
typedef struct m428_point {
  m428_attr att; /* att.col is the point colour ("pn") */
  int32_t reserved;
  double x, y;
} m428_point;

/* A mark "pt x y bai ang cod". 64 bytes. */
typedef struct m428_mark {
  m428_attr att;
  int32_t cod; /* mark code -7..11 */
  double x, y;
  double bai;  /* scale factor */
  double ang;  /* angle, degrees */
} m428_mark;

/* A dimension: its line and its text. 192 bytes. */
typedef struct m428_dim {
  m428_attr att;
  int32_t reserved;
  m428_line lin; /* the dimension line */
  m428_text txt; /* the dimension text (its strings: m428_read_strings) */
} m428_dim;

/* A block reference "BL x y name". 48 bytes. */
typedef struct m428_block {
  m428_attr att;
  int32_t reserved;
  double x, y;
  /* The block's name: m428_read_strings. */
} m428_block;

/* Solids: color is the packed RGB value (red + green * 256 + blue * 65536)
 * in effect when att.col is 10. */
typedef struct m428_solid2 { /* 64 bytes */
  m428_attr att;
  int32_t color;
  double x1, y1, x2, y2;
} m428_solid2;

typedef struct m428_solid3 { /* 80 bytes */
  m428_attr att;
  int32_t color;
  double x1, y1, x2, y2, x3, y3;
} m428_solid3;

typedef struct m428_solid4 { /* 96 bytes */
  m428_attr att;
  int32_t color;
  double x1, y1, x2, y2, x3, y3, x4, y4;
} m428_solid4;

/* Arc solids "sc" and "se": centre, radius, flatness ratio, axis angle,
 * start angle, angle span, and a code. 96 bytes. */
typedef struct m428_solid_arc {
  m428_attr att;
  int32_t color;
  double cx, cy, r, he, ka, sa, da;
  int32_t fl; /* the code: "sc" takes 0, 5, 100, -1; "se" 0, 100 */
  int32_t reserved;
} m428_solid_arc;

/* Ring solids "so" and "sg": as the arc solids with an inner radius. 96 bytes. */
typedef struct m428_solid_ring {
  m428_attr att;
  int32_t color;
  double cx, cy, r, he, ka, sa, da;
  double ri; /* inner radius */
} m428_solid_ring;

/* One text type of the header (mojisyu: "hcw", "hch", "hcd", "hcc"). 32 bytes. */
typedef struct m428_mojisyu {
  double mw, mh, md; /* character width, height, D value */
  int32_t mc;        /* colour of texts of this type */
  int32_t reserved;
} m428_mojisyu;

/* The header values the host reports. 3040 bytes. */
typedef struct m428_header {
  uint32_t size;          /* sizeof(m428_header), set by the caller */
  int32_t moji_code;      /* 1: the file was UTF-8 (with its mark): the answer is UTF-8 */
  int32_t zusun;          /* 1: "bz" was read; the replay repeats it */
  int32_t wid_f;          /* 1: the file held a width record (widths are written back) */
  int32_t ipoint_n;       /* indicated points stored ("hp") */
  int32_t reserved;
  double jikukaku;        /* the drawing's axis angle ("hk") */
  double lgrp_scale[16];  /* scale per layer group ("hs") */
  double zumen_xsize, zumen_ysize; /* sheet size ("hzs"), mm */
  m428_mojisyu mojisyu[10]; /* text types 1..10 at [0..9] */
  double area_x1, area_y1, area_x2, area_y2; /* "hn" */
  int32_t rgb[356];       /* "hrgb" values 1..356 at [0..355] */
  int32_t lgrp_stat[16];  /* layer group states */
  int32_t lay_stat[256];  /* layer states, group * 16 + layer */
} m428_header;
#define M428_HEADER_INIT                                                                      \
  { sizeof(m428_header), 0, 0, 0, 0, 0, 0.0, {0.0}, 0.0, 0.0, {{0.0, 0.0, 0.0, 0, 0}}, 0.0, 0.0, \
    0.0, 0.0, {0}, {0}, {0} }

/* One indicated point ("hp"): index i of m428_read_ipoints is point number
 * i + 1. 24 bytes. */
typedef struct m428_ipoint {
  int32_t flg; /* 1: the host gave this point */
  int32_t sta; /* suffix: 0 none, 1 "-", 2 "ln", 3 "ci", 4 "ch" */
  double x, y;
} m428_ipoint;

/* The current attributes: the host's settings. 56 bytes. */
typedef struct m428_current {
  uint32_t size; /* sizeof(m428_current), set by the caller */
  int32_t lgrp, lay, col, ltp, wid;
  int32_t mjs;   /* text type */
  int32_t mjs_c; /* text colour */
  double mjs_w, mjs_h, mjs_d; /* text width, height, D value */
  /* The current font: m428_get_text(M428_TEXT_CUR_FONT). */
} m428_current;
#define M428_CURRENT_INIT { sizeof(m428_current), 0, 0, 0, 0, 0, 0, 0, 0.0, 0.0, 0.0 }

/* Entity counts by kind: n[0] the entity index's length, n[k] the number
 * held of kind k (M428_KIND_*). 68 bytes. */
typedef struct m428_counts {
  uint32_t size; /* sizeof(m428_counts), set by the caller */
  int32_t n[16];
} m428_counts;
#define M428_COUNTS_INIT { sizeof(m428_counts), {0} }

typedef struct m428_exchange m428_exchange; /* opaque: one drawing */

/* ------------------------------------------------------------------------ */
/* Version */

/* (major << 16) | (minor << 8) | patch of the library that is loaded. */
M428_API uint32_t M428_CALL m428_version(void);
/* "3.0.0": static, NUL-terminated. */
M428_API const char *M428_CALL m428_version_string(void);
/* A short English name of a status code: static, NUL-terminated ("unknown
 * status" for a code the library does not know). */
M428_API const char *M428_CALL m428_status_text(m428_status status);
/* Why the handle's last call failed: one English sentence that names the
 * function and what was wrong (a record size, a text, a range, ...), UTF-8;
 * "" when the last call succeeded. Every call on the handle but this one
 * sets it. When cap is larger than the sentence's length, copies it and a
 * terminating NUL into buf; otherwise copies nothing and returns
 * M428_E_SMALL. *len (may be NULL) gets its length in both cases. */
M428_API m428_status M428_CALL m428_last_error(const m428_exchange *ex, char *buf, size_t cap,
                                               size_t *len);
/* The short name of one warning bit (M428_WARN_*: "nothing-back",
 * "entities-twice", "hd-not-first", "added-not-written",
 * "after-streamed-save") and its sentence for the tool's author: static,
 * NUL-terminated; NULL for a value that is not one warning's bit. */
M428_API const char *M428_CALL m428_warning_name(uint32_t warning);
M428_API const char *M428_CALL m428_warning_text(uint32_t warning);

/* ------------------------------------------------------------------------ */
/* Handles */

/* A fresh, empty container; NULL when out of memory. */
M428_API m428_exchange *M428_CALL m428_create(void);
/* Frees the handle and everything it holds; from then on the handle gives
 * M428_E_HANDLE. A handle that is not live (NULL, destroyed before) is
 * left alone. A call on the handle that another thread is making finishes
 * first. */
M428_API void M428_CALL m428_destroy(m428_exchange *ex);
/* Empties the container (entities, header, output buffer, counts) as if
 * fresh; the refusal setting (m428_set_refuse_replacement) stays. */
M428_API m428_status M428_CALL m428_clear(m428_exchange *ex);

/* ------------------------------------------------------------------------ */
/* Reading */

/* Loads an exchange file and reads every line (path in UTF-8); what the
 * handle held before is replaced. All or nothing: when it fails the handle
 * keeps what it held. result (may be NULL) is filled in every case: what
 * was found, or what failed and why. M428_E_LOAD when the file could not be
 * read; M428_E_HANDLE or M428_E_ARGUMENT (result: M428_LOAD_NOT_TRIED) for
 * a handle that is not live or a NULL path; M428_E_BAD_TEXT (the same) for
 * a path that is not UTF-8 or holds a NUL. Afterwards the handle is ready
 * to write an answer: every attribute record will be written once more (as
 * after m428_s_init). */
M428_API m428_status M428_CALL m428_open(m428_exchange *ex, const char *path, size_t path_len,
                                         m428_load_result *result);
/* Reads one line of an exchange file (without its line end), as if it were
 * the next line of a file opened. A program that reads its lines so calls
 * m428_s_init before it writes an answer's records (m428_save_answer does
 * it), since the reader leaves the attribute state to the reading. */
M428_API m428_status M428_CALL m428_parse_line(m428_exchange *ex, const char *line, size_t len);

/* The header values (out->size set by the caller). */
M428_API m428_status M428_CALL m428_get_header(const m428_exchange *ex, m428_header *out);
/* The current attributes (out->size set by the caller). */
M428_API m428_status M428_CALL m428_get_current(const m428_exchange *ex, m428_current *out);
/* The indicated points of index first .. first + count - 1 (0..98: index i
 * is point number i + 1, which an entity's att.ipno names). */
M428_API m428_status M428_CALL m428_read_ipoints(const m428_exchange *ex, int32_t first,
                                                 int32_t count, m428_ipoint *out, size_t item_size);
/* A text of the header (M428_TEXT_*), UTF-8. When cap is larger than the
 * text's length, copies the text and a terminating NUL into buf; otherwise
 * copies nothing and returns M428_E_SMALL. *len (may be NULL) gets the
 * text's length in bytes without the NUL in both cases, so a first call
 * with buf NULL and cap 0 asks for the size. M428_E_RANGE for an index
 * outside the table. */
M428_API m428_status M428_CALL m428_get_text(const m428_exchange *ex, int32_t which, int32_t index,
                                             char *buf, size_t cap, size_t *len);

/* ------------------------------------------------------------------------ */
/* Held entities, read in bulk: count elements from position first of a
 * kind's array into the caller's array out (count elements long).
 * item_size is the size of one element as the caller declared it (sizeof
 * *out): it must be the library's (m428_record_size), else M428_E_ARGUMENT
 * and nothing is read. */

/* The counts of every kind (out->size set by the caller). */
M428_API m428_status M428_CALL m428_get_counts(const m428_exchange *ex, m428_counts *out);
/* The number held of one kind (M428_KIND_REMOVED: the index's length); -1
 * for a handle that is not live or an unknown kind. */
M428_API int32_t M428_CALL m428_count(const m428_exchange *ex, int32_t kind);

/* The size in bytes of the record that the bulk readers and writers of a
 * kind take: kind 0 (M428_KIND_REMOVED) the index entry m428_ent_no, kinds
 * 1..15 their record (m428_line .. m428_solid_ring, as the readers below
 * name them); 0 for any other value. For bindings that declare the records
 * themselves (C#, Delphi, Python): a record whose size differs from this is
 * not declared as this library lays it out, and must not be used. */
M428_API int32_t M428_CALL m428_record_size(int32_t kind);

/* The entity index, in file order (removed entries included). */
M428_API m428_status M428_CALL m428_read_index(const m428_exchange *ex, int32_t first,
                                               int32_t count, m428_ent_no *out, size_t item_size);
M428_API m428_status M428_CALL m428_read_lines(const m428_exchange *ex, int32_t first,
                                               int32_t count, m428_line *out, size_t item_size);
M428_API m428_status M428_CALL m428_read_circles(const m428_exchange *ex, int32_t first,
                                                 int32_t count, m428_circle *out, size_t item_size);
M428_API m428_status M428_CALL m428_read_arcs(const m428_exchange *ex, int32_t first, int32_t count,
                                              m428_arc *out, size_t item_size);
M428_API m428_status M428_CALL m428_read_texts(const m428_exchange *ex, int32_t first,
                                               int32_t count, m428_text *out, size_t item_size);
M428_API m428_status M428_CALL m428_read_points(const m428_exchange *ex, int32_t first,
                                                int32_t count, m428_point *out, size_t item_size);
M428_API m428_status M428_CALL m428_read_marks(const m428_exchange *ex, int32_t first,
                                               int32_t count, m428_mark *out, size_t item_size);
M428_API m428_status M428_CALL m428_read_dims(const m428_exchange *ex, int32_t first, int32_t count,
                                              m428_dim *out, size_t item_size);
M428_API m428_status M428_CALL m428_read_blocks(const m428_exchange *ex, int32_t first,
                                                int32_t count, m428_block *out, size_t item_size);
M428_API m428_status M428_CALL m428_read_solid2s(const m428_exchange *ex, int32_t first,
                                                 int32_t count, m428_solid2 *out, size_t item_size);
M428_API m428_status M428_CALL m428_read_solid3s(const m428_exchange *ex, int32_t first,
                                                 int32_t count, m428_solid3 *out, size_t item_size);
M428_API m428_status M428_CALL m428_read_solid4s(const m428_exchange *ex, int32_t first,
                                                 int32_t count, m428_solid4 *out, size_t item_size);
/* kind: M428_KIND_SOLIDC or M428_KIND_SOLIDE (else M428_E_ARGUMENT). */
M428_API m428_status M428_CALL m428_read_solid_arcs(const m428_exchange *ex, int32_t kind,
                                                    int32_t first, int32_t count,
                                                    m428_solid_arc *out, size_t item_size);
/* kind: M428_KIND_SOLIDO or M428_KIND_SOLIDG (else M428_E_ARGUMENT). */
M428_API m428_status M428_CALL m428_read_solid_rings(const m428_exchange *ex, int32_t kind,
                                                     int32_t first, int32_t count,
                                                     m428_solid_ring *out, size_t item_size);

/* The strings (field: M428_STRING_*) of count entities of a kind
 * (M428_KIND_TEXT, _DIM, _BLOCK; blocks have no font) from first: their
 * UTF-8 bytes one after the other in pool, no NUL anywhere, and count + 1
 * offsets, string i being pool[offsets[i] .. offsets[i + 1]). *needed (may
 * be NULL) gets the pool size required. When pool_cap is below it, nothing
 * is written (offsets neither) and the call returns M428_E_SMALL; a first
 * call with pool NULL and pool_cap 0 asks for the size. */
M428_API m428_status M428_CALL m428_read_strings(const m428_exchange *ex, int32_t kind,
                                                 int32_t field, int32_t first, int32_t count,
                                                 char *pool, size_t pool_cap, size_t *offsets,
                                                 size_t *needed);
/* As m428_read_strings, the strings in UTF-16, the library's own form and
 * the strings of C#, Visual Basic, Delphi and Python (for speed: no
 * conversion): pool holds 16-bit units in the machine's byte order, and
 * pool_cap, the offsets and *needed count units, not bytes. */
M428_API m428_status M428_CALL m428_read_strings16(const m428_exchange *ex, int32_t kind,
                                                   int32_t field, int32_t first, int32_t count,
                                                   uint16_t *pool, size_t pool_cap, size_t *offsets,
                                                   size_t *needed);

/* ------------------------------------------------------------------------ */
/* Held entities, changed in place: count elements of the caller's array
 * items put over the held entities first .. first + count - 1 of a kind,
 * the same structs the readers fill. Every field is taken as given
 * (attributes included; reserved fields are ignored); each entity keeps its
 * place in the index, so the answer writes it where it was. A range outside
 * what is held changes nothing (M428_E_RANGE), nor does an item_size that
 * is not the library's record size (M428_E_ARGUMENT). Texts and dimensions
 * keep their strings; m428_write_strings changes those. A text (or a
 * dimension's text) whose size mw, mh or md is not a finite number is
 * refused (M428_E_ARGUMENT), and nothing is written. */

M428_API m428_status M428_CALL m428_write_lines(m428_exchange *ex, int32_t first, int32_t count,
                                                const m428_line *items, size_t item_size);
M428_API m428_status M428_CALL m428_write_circles(m428_exchange *ex, int32_t first, int32_t count,
                                                  const m428_circle *items, size_t item_size);
M428_API m428_status M428_CALL m428_write_arcs(m428_exchange *ex, int32_t first, int32_t count,
                                               const m428_arc *items, size_t item_size);
M428_API m428_status M428_CALL m428_write_texts(m428_exchange *ex, int32_t first, int32_t count,
                                                const m428_text *items, size_t item_size);
M428_API m428_status M428_CALL m428_write_points(m428_exchange *ex, int32_t first, int32_t count,
                                                 const m428_point *items, size_t item_size);
M428_API m428_status M428_CALL m428_write_marks(m428_exchange *ex, int32_t first, int32_t count,
                                                const m428_mark *items, size_t item_size);
M428_API m428_status M428_CALL m428_write_dims(m428_exchange *ex, int32_t first, int32_t count,
                                               const m428_dim *items, size_t item_size);
M428_API m428_status M428_CALL m428_write_blocks(m428_exchange *ex, int32_t first, int32_t count,
                                                 const m428_block *items, size_t item_size);
M428_API m428_status M428_CALL m428_write_solid2s(m428_exchange *ex, int32_t first, int32_t count,
                                                  const m428_solid2 *items, size_t item_size);
M428_API m428_status M428_CALL m428_write_solid3s(m428_exchange *ex, int32_t first, int32_t count,
                                                  const m428_solid3 *items, size_t item_size);
M428_API m428_status M428_CALL m428_write_solid4s(m428_exchange *ex, int32_t first, int32_t count,
                                                  const m428_solid4 *items, size_t item_size);
/* kind: M428_KIND_SOLIDC or M428_KIND_SOLIDE (else M428_E_ARGUMENT). */
M428_API m428_status M428_CALL m428_write_solid_arcs(m428_exchange *ex, int32_t kind, int32_t first,
                                                     int32_t count, const m428_solid_arc *items,
                                                     size_t item_size);
/* kind: M428_KIND_SOLIDO or M428_KIND_SOLIDG (else M428_E_ARGUMENT). */
M428_API m428_status M428_CALL m428_write_solid_rings(m428_exchange *ex, int32_t kind,
                                                      int32_t first, int32_t count,
                                                      const m428_solid_ring *items,
                                                      size_t item_size);
/* New strings for count entities from first, in the form m428_read_strings
 * gives them: string i is pool[offsets[i] .. offsets[i + 1]) (pool_len bytes
 * in all; offsets rising, the last at most pool_len). All or nothing: a
 * string that is not UTF-8 or holds a NUL, CR or LF (M428_E_BAD_TEXT),
 * offsets that do not fit (M428_E_ARGUMENT) or a range outside what is held
 * change nothing. */
M428_API m428_status M428_CALL m428_write_strings(m428_exchange *ex, int32_t kind, int32_t field,
                                                  int32_t first, int32_t count, const char *pool,
                                                  size_t pool_len, const size_t *offsets);

/* Appends count entities as given, after every held one, each with its
 * index entry: attributes and colour included, no geometry test, as the
 * reader would hold them. All or nothing; item_size as for the writers. */
M428_API m428_status M428_CALL m428_append_lines(m428_exchange *ex, const m428_line *items,
                                                 int32_t count, size_t item_size);
M428_API m428_status M428_CALL m428_append_solid2s(m428_exchange *ex, const m428_solid2 *items,
                                                   int32_t count, size_t item_size);
/* Every entity of one kind (1..15) leaves the container: its index entries
 * become M428_KIND_REMOVED (the index keeps its length and order) and its
 * array is emptied. */
M428_API m428_status M428_CALL m428_remove_kind(m428_exchange *ex, int32_t kind);
/* The entity at position index of the entity index (0 .. its length - 1)
 * leaves the answer: its entry becomes M428_KIND_REMOVED. Every other
 * entity keeps its place, in the index and in its kind's array (the
 * removed one stays in its array, and in m428_count, but is never written
 * again). Removing a removed entry does nothing; M428_E_RANGE outside the
 * index. */
M428_API m428_status M428_CALL m428_remove_entity(m428_exchange *ex, int32_t index);

/* ------------------------------------------------------------------------ */
/* Attribute setters (a_*): what the entities added later take (with a NULL
 * attribute pointer: all of it; with attributes given, the text settings
 * and the solid colour), kept until set again, whatever m428_s_init or the
 * answer's records do meanwhile. Until a setter sets it, an added entity
 * takes the host's current layer group, layer, colour, line type and width
 * (m428_get_current), attribute bits 0, point colour 1, solid colour 0,
 * text type 1 (sizes 2, 2, 0, colour 1), cc digit 0 and the font
 * "<ＭＳ ゴシック>". The setters also make the next record of their kind
 * be written, whatever was written before. */
/* Layer group, layer, colour, line type of the next entities. */
M428_API m428_status M428_CALL m428_a_lgrp(m428_exchange *ex, int32_t lgrp);
M428_API m428_status M428_CALL m428_a_lay(m428_exchange *ex, int32_t lay);
M428_API m428_status M428_CALL m428_a_col(m428_exchange *ex, int32_t col, int32_t mode);
M428_API m428_status M428_CALL m428_a_ltp(m428_exchange *ex, int32_t ltp, int32_t mode);
/* -1: the host's current width; outside 0..30000: 0. */
M428_API m428_status M428_CALL m428_a_wid(m428_exchange *ex, int32_t wid);
/* Text type mjs (0: explicit size mw, mh, md and colour col; 1..10: a type
 * of the header; any other value: the host's current type). A size that
 * is not a finite number is refused (M428_E_ARGUMENT). */
M428_API m428_status M428_CALL m428_a_mjs(m428_exchange *ex, int32_t mjs, double mw, double mh,
                                          double md, int32_t col, int32_t mode);
/* The texts' "cc" digit (mbs) 0..8; anything else: 0. */
M428_API m428_status M428_CALL m428_a_mbs(m428_exchange *ex, int32_t mbs);
/* The font; "" or "<>": the host's current font. */
M428_API m428_status M428_CALL m428_a_font(m428_exchange *ex, const char *font, size_t len);
/* The point colour. */
M428_API m428_status M428_CALL m428_a_pcol(m428_exchange *ex, int32_t col, int32_t mode);
/* The solid colour, a packed RGB value 0..0xFFFFFF (anything else: 0). */
M428_API m428_status M428_CALL m428_a_scol(m428_exchange *ex, int32_t col);
/* The solid colour from red, green and blue 0..255 (a component outside: 0). */
M428_API m428_status M428_CALL m428_a_scol_rgb(m428_exchange *ex, int32_t r, int32_t g, int32_t b);
/* The attribute bits 1, 2, 4, 8, 16 of the next entity added. */
M428_API m428_status M428_CALL m428_a_attr(m428_exchange *ex, int32_t attr);

/* ------------------------------------------------------------------------ */
/* Adders (add_*): one entity added to what is held, after every held one.
 * at NULL: the attributes the setters set, or where none did, the host's
 * current ones (above); otherwise exactly *at. A text takes the text type,
 * cc digit and font the setters set (by default type 1 and the font
 * "<ＭＳ ゴシック>"), a solid the solid colour. An entity
 * too small to draw (coinciding points, a radius of at most 1e-10, a zero
 * text direction, a blank text, an arc solid code the host does not take)
 * is not added; that is not a failure (m428_count tells). */
M428_API m428_status M428_CALL m428_add_line(m428_exchange *ex, const m428_attr *at, double x1,
                                             double y1, double x2, double y2);
M428_API m428_status M428_CALL m428_add_point(m428_exchange *ex, const m428_attr *at, double x,
                                              double y);
/* cod outside -7..11 becomes -3; bai near 0 becomes 1. */
M428_API m428_status M428_CALL m428_add_mark(m428_exchange *ex, const m428_attr *at, double x,
                                             double y, double bai, double ang, int32_t cod);
M428_API m428_status M428_CALL m428_add_circle(m428_exchange *ex, const m428_attr *at, double x,
                                               double y, double r);
/* he near 0 becomes 1. */
M428_API m428_status M428_CALL m428_add_arc(m428_exchange *ex, const m428_attr *at, double x,
                                            double y, double r, double sa, double ea, double he,
                                            double ka);
/* no: the text's keyword (m428_text.no); the text settings are the setters'
 * (m428_a_mjs, m428_a_mbs, m428_a_font). */
M428_API m428_status M428_CALL m428_add_text(m428_exchange *ex, const m428_attr *at, int32_t no,
                                             double x1, double y1, double x2, double y2,
                                             const char *text, size_t len);
/* A dimension: its line (l*) and its text (t*); an empty text is the
 * line's length. */
M428_API m428_status M428_CALL m428_add_dim(m428_exchange *ex, const m428_attr *at, double lx1,
                                            double ly1, double lx2, double ly2, double tx1,
                                            double ty1, double tx2, double ty2, const char *text,
                                            size_t len);
M428_API m428_status M428_CALL m428_add_solid2(m428_exchange *ex, const m428_attr *at, double x1,
                                               double y1, double x2, double y2);
M428_API m428_status M428_CALL m428_add_solid3(m428_exchange *ex, const m428_attr *at, double x1,
                                               double y1, double x2, double y2, double x3,
                                               double y3);
/* Coinciding corners leave a three-point solid, or nothing. */
M428_API m428_status M428_CALL m428_add_solid4(m428_exchange *ex, const m428_attr *at, double x1,
                                               double y1, double x2, double y2, double x3,
                                               double y3, double x4, double y4);
/* An arc solid "sc" (M428_KIND_SOLIDC). */
M428_API m428_status M428_CALL m428_add_solidc(m428_exchange *ex, const m428_attr *at, double x,
                                               double y, double r, double he, double ka, double sa,
                                               double da, int32_t cod);
/* An arc solid "se" (M428_KIND_SOLIDE; the C++ library's A_SolidD). */
M428_API m428_status M428_CALL m428_add_solide(m428_exchange *ex, const m428_attr *at, double x,
                                               double y, double r, double he, double ka, double sa,
                                               double da, int32_t cod);
/* A ring solid "so" (M428_KIND_SOLIDO). */
M428_API m428_status M428_CALL m428_add_solido(m428_exchange *ex, const m428_attr *at, double x,
                                               double y, double r, double he, double ka, double sa,
                                               double da, double ri);
/* A ring solid "sg" (M428_KIND_SOLIDG). */
M428_API m428_status M428_CALL m428_add_solidg(m428_exchange *ex, const m428_attr *at, double x,
                                               double y, double r, double he, double ka, double sa,
                                               double da, double ri);

/* ------------------------------------------------------------------------ */
/* The answer's records (s_*), collected in the output buffer in the order
 * they are written. Each entity record stands after the attribute records
 * that put the host into its attributes; an attribute record is written
 * only when its value changes. An entity too small to draw or with a value
 * that is not finite writes nothing. M428_E_NO_MEMORY when a record could
 * not be stored (every save then refuses the answer). */

/* Starts a new answer's attributes: every attribute record is written once
 * more, and the replay counts start from 0. m428_open (and
 * m428_save_answer) do it; it does not empty the output buffer, and it
 * does not change what added entities take. */
M428_API m428_status M428_CALL m428_s_init(m428_exchange *ex);
/* Appends one line as it stands (e.g. "hd": the host drops the entities it
 * handed over). */
M428_API m428_status M428_CALL m428_send_mem(m428_exchange *ex, const char *line, size_t len);
/* Empties the output buffer (and forgets a record lost for lack of memory). */
M428_API m428_status M428_CALL m428_stop(m428_exchange *ex);
/* A comment line "h#text". */
M428_API m428_status M428_CALL m428_s_comment(m428_exchange *ex, const char *text, size_t len);
/* The area record "hn" of the header's area values (m428_header.area_*). */
M428_API m428_status M428_CALL m428_s_area(m428_exchange *ex);
/* "lg": the layer group (written in hexadecimal). */
M428_API m428_status M428_CALL m428_s_lgrp(m428_exchange *ex, int32_t lgrp);
/* "ly": the layer within the group (hexadecimal; restated after every "lg"). */
M428_API m428_status M428_CALL m428_s_lay(m428_exchange *ex, int32_t lay);
/* "lc": the colour. */
M428_API m428_status M428_CALL m428_s_col(m428_exchange *ex, int32_t col, int32_t mode);
/* "lt": the line type. */
M428_API m428_status M428_CALL m428_s_ltp(m428_exchange *ex, int32_t ltp, int32_t mode);
/* "lw": the line width; only when the file read held a width record (-1: the
 * host's current width). */
M428_API m428_status M428_CALL m428_s_wid(m428_exchange *ex, int32_t wid);
/* "cn": the text type and, for type 0, its size and colour (as m428_a_mjs;
 * a size that is not a finite number is refused, M428_E_ARGUMENT). */
M428_API m428_status M428_CALL m428_s_mjs(m428_exchange *ex, int32_t mjs, double mw, double mh,
                                          double md, int32_t col, int32_t mode);
/* "cc": the texts' cc digit 0..8. */
M428_API m428_status M428_CALL m428_s_mbs(m428_exchange *ex, int32_t mbs);
/* The font record ("" or "<>": the host's current font). */
M428_API m428_status M428_CALL m428_s_font(m428_exchange *ex, const char *font, size_t len);
/* "pn": the point colour. */
M428_API m428_status M428_CALL m428_s_pcol(m428_exchange *ex, int32_t col, int32_t mode);
/* "lc10 RGB": the solid colour, a packed RGB value. */
M428_API m428_status M428_CALL m428_s_scol(m428_exchange *ex, int32_t col);
/* The same from red, green and blue 0..255. */
M428_API m428_status M428_CALL m428_s_scol_rgb(m428_exchange *ex, int32_t r, int32_t g, int32_t b);
/* The attribute-bit records "z1".."z5" of the next entity record. */
M428_API m428_status M428_CALL m428_s_attr(m428_exchange *ex, int32_t attr);

/* A line: the bare record "x1 y1 x2 y2". */
M428_API m428_status M428_CALL m428_s_line(m428_exchange *ex, double x1, double y1, double x2,
                                           double y2);
/* A polyline is a block of lines between "pl" and "#", which the host takes
 * as one curve. pline_start writes "pl", pline_end "#". The polyline buffer
 * collects segments (pline_set appends one, pline_reset empties it) and
 * pline writes them: one segment as a plain line, more as a "pl" block. */
M428_API m428_status M428_CALL m428_s_pline_start(m428_exchange *ex);
M428_API m428_status M428_CALL m428_s_pline_end(m428_exchange *ex);
M428_API m428_status M428_CALL m428_s_pline(m428_exchange *ex);
M428_API m428_status M428_CALL m428_s_pline_reset(m428_exchange *ex);
M428_API m428_status M428_CALL m428_s_pline_set(m428_exchange *ex, double x1, double y1, double x2,
                                                double y2);
M428_API m428_status M428_CALL m428_s_point(m428_exchange *ex, double x, double y);
M428_API m428_status M428_CALL m428_s_mark(m428_exchange *ex, double x, double y, double bai,
                                           double ang, int32_t cod);
M428_API m428_status M428_CALL m428_s_circle(m428_exchange *ex, double x, double y, double r);
M428_API m428_status M428_CALL m428_s_arc(m428_exchange *ex, double x, double y, double r,
                                          double sa, double ea, double he, double ka);
M428_API m428_status M428_CALL m428_s_text(m428_exchange *ex, int32_t no, double x1, double y1,
                                           double x2, double y2, const char *text, size_t len);
/* "msg", the dimension line, its "cs" text (an empty text: the length). */
M428_API m428_status M428_CALL m428_s_dim(m428_exchange *ex, double lx1, double ly1, double lx2,
                                          double ly2, double tx1, double ty1, double tx2,
                                          double ty2, const char *text, size_t len);
M428_API m428_status M428_CALL m428_s_solid2(m428_exchange *ex, double x1, double y1, double x2,
                                             double y2);
M428_API m428_status M428_CALL m428_s_solid3(m428_exchange *ex, double x1, double y1, double x2,
                                             double y2, double x3, double y3);
M428_API m428_status M428_CALL m428_s_solid4(m428_exchange *ex, double x1, double y1, double x2,
                                             double y2, double x3, double y3, double x4, double y4);
/* "sc" (the C++ library's S_SolidC). */
M428_API m428_status M428_CALL m428_s_solidc(m428_exchange *ex, double x, double y, double r,
                                             double he, double ka, double sa, double da,
                                             int32_t cod);
/* "se" (the C++ library's S_SolidD). */
M428_API m428_status M428_CALL m428_s_solide(m428_exchange *ex, double x, double y, double r,
                                             double he, double ka, double sa, double da,
                                             int32_t cod);
/* "so". */
M428_API m428_status M428_CALL m428_s_solido(m428_exchange *ex, double x, double y, double r,
                                             double he, double ka, double sa, double da, double ri);
/* "sg". */
M428_API m428_status M428_CALL m428_s_solidg(m428_exchange *ex, double x, double y, double r,
                                             double he, double ka, double sa, double da, double ri);

/* ------------------------------------------------------------------------ */
/* The replays: every held entity written back */

/* Fills opts with "keep everything" (as M428_REPLAY_OPTIONS_INIT), for
 * languages without the macro; size: sizeof(m428_replay_options). */
M428_API m428_status M428_CALL m428_replay_options_init(m428_replay_options *opts, uint32_t size);
/* Writes every held entity in index order with the attribute records it
 * needs, then returns the host to its current layer group and layer. Blocks
 * and entities too small to draw are not written (m428_get_replay_counts
 * says how many and why). opts NULL: keep everything. */
M428_API m428_status M428_CALL m428_s_ent_all(m428_exchange *ex, const m428_replay_options *opts);
/* As m428_s_ent_all, the lines of curve runs last, each run in a "pl" block. */
M428_API m428_status M428_CALL m428_s_ent_allp(m428_exchange *ex, const m428_replay_options *opts);
/* What the replays since m428_s_init wrote and did not write (out->size set
 * by the caller). */
M428_API m428_status M428_CALL m428_get_replay_counts(const m428_exchange *ex,
                                                      m428_replay_counts *out);

/* The number of lines in the output buffer; -1 for a handle that is not
 * live. */
M428_API int32_t M428_CALL m428_answer_lines(const m428_exchange *ex);
/* The bytes m428_save would write now (encoding and CR LF included, no
 * NUL). When cap is at least their size, copies them into buf; otherwise
 * copies nothing and returns M428_E_SMALL. *needed (may be NULL) gets the
 * size in both cases (buf NULL and cap 0 ask for it). M428_E_NO_MEMORY when
 * a record was lost and the answer is incomplete. */
M428_API m428_status M428_CALL m428_answer_bytes(const m428_exchange *ex, char *buf, size_t cap,
                                                 size_t *needed);
/* The warnings (M428_WARN_* bits) that m428_save would report now, for a
 * tool that checks its answer before it saves. */
M428_API m428_status M428_CALL m428_answer_warnings(const m428_exchange *ex,
                                                    uint32_t *warnings);

/* ------------------------------------------------------------------------ */
/* Saving. Every save is atomic: a temporary file beside the target, renamed
 * over it; on failure the target keeps its previous bytes. result (may be
 * NULL) is filled in every case; its warnings say when the answer's order
 * is one that usually is a slip (M428_WARN_*). */

/* The common answer in one call: "hd" (the host drops what it handed
 * over), every held entity with the attribute records it needs (opts: the
 * replay's overrides, NULL keeps everything), saved over path while it is
 * made. The written attributes start afresh (as m428_s_init). The answer
 * must be empty when it is called (nothing sent or written yet; m428_stop
 * empties it): otherwise M428_E_ARGUMENT, result M428_SAVE_NOT_TRIED, and
 * nothing is written. Afterwards the output buffer is empty. */
M428_API m428_status M428_CALL m428_save_answer(m428_exchange *ex, const char *path,
                                                size_t path_len, const m428_replay_options *opts,
                                                m428_save_result *result);
/* Writes the output buffer ("hq" when it is empty: nothing changes for the
 * host) over path: UTF-8 with its mark when the file read was UTF-8,
 * otherwise the ANSI code page (CP932; the system's on Windows). Right
 * after a streamed save (m428_s_ent_all_save, m428_save_answer,
 * m428_save_lines_to_solids) with nothing written since, it writes
 * nothing, so that the streamed answer stays: M428_OK with
 * M428_WARN_AFTER_STREAMED_SAVE. */
M428_API m428_status M428_CALL m428_save(m428_exchange *ex, const char *path, size_t path_len,
                                         m428_save_result *result);
/* With refuse set (not 0), every save refuses an answer in which a
 * character of a text has no code in the answer's encoding and would be
 * written as "?": nothing is saved, M428_E_SAVE, M428_SAVE_REFUSED, and the
 * result names the character. Off by default (the character is written as
 * "?" and counted in the result's replaced). A setting of the handle:
 * m428_open and m428_clear keep it. */
M428_API m428_status M428_CALL m428_set_refuse_replacement(m428_exchange *ex, int32_t refuse);
/* m428_s_ent_all followed by m428_save, the answer written to the file
 * while it is made (for very large answers). Afterwards the output buffer
 * is empty whatever the outcome, so that no part of this answer can be
 * saved again without the lines before it. */
M428_API m428_status M428_CALL m428_s_ent_all_save(m428_exchange *ex, const char *path,
                                                   size_t path_len, const m428_replay_options *opts,
                                                   m428_save_result *result);

/* ------------------------------------------------------------------------ */
/* The line-to-solid conversion: the work of the tool m428 and line2solid */

/* Turns every held line into a two-point solid (same end points, layer
 * group, layer, colour and width; line type 1, attribute bits 0, colour 0),
 * appended after every other entity; the lines leave the container. */
M428_API m428_status M428_CALL m428_lines_to_solids(m428_exchange *ex);
/* The whole answer of the line-to-solid tool saved to path: "hd", the
 * conversion, every held entity, written while it is made (the output
 * buffer is empty afterwards). After m428_open this writes exactly what
 * line2solid writes. */
M428_API m428_status M428_CALL m428_save_lines_to_solids(m428_exchange *ex, const char *path,
                                                         size_t path_len, m428_save_result *result);

#ifdef __cplusplus
}
#endif

#endif /* M428_EXCHANGE_H */
