/* m428_exchange: the exchange library for every language.
 *
 * A plain C99 interface over the exchange library (TJGdata): open an
 * exchange file, read what it holds in bulk into arrays of plain structs,
 * add entities, write the records of an answer and save it. Built as a
 * shared library (libm428_exchange.so, m428_exchange.dll) that any language
 * with a C foreign-function interface can call.
 *
 *   m428_exchange *ex = m428_create();
 *   m428_load_result lr;
 *   if (m428_open(ex, "JWC_TEMP.TXT", M428_NUL_TERMINATED, &lr) != M428_OK) { lr.reason }
 *   m428_s_init(ex);                           before the first record is written
 *   m428_send_mem(ex, "hd", 2);                the host drops what it handed over
 *   m428_add_circle(ex, NULL, 0.0, 0.0, 5.0);  NULL: the current attributes
 *   m428_s_ent_all(ex, -1, -1, -1, -1, -1, -1, -1, 0);
 *   m428_save(ex, "JWC_TEMP.TXT", M428_NUL_TERMINATED, NULL);
 *   m428_destroy(ex);
 *
 * Conventions
 *   - Every function that can fail returns an m428_status: M428_OK (0) or a
 *     negative code. Nothing is ever thrown across this interface, and no
 *     C++ type crosses it.
 *   - Texts cross as UTF-8: a pointer and a length in bytes. The length
 *     M428_NUL_TERMINATED means the text ends at its first NUL byte. Texts
 *     that are not valid UTF-8 are refused (M428_E_BAD_TEXT), never altered.
 *     Texts handed out are UTF-8 without a terminating NUL unless a function
 *     says otherwise.
 *   - Bulk readers copy `count` elements from position `first` (from 0) into
 *     a caller-provided array; they fail with M428_E_RANGE when the range
 *     lies outside what is held.
 *   - Attributes: an adder given a NULL m428_attr takes the attributes the
 *     setters (m428_a_*) set; given one, the new entity takes exactly those.
 *   - A handle is used by one thread at a time; different handles are
 *     independent.
 *
 * ABI rule. Within one major version (M428_EXCHANGE_VERSION_MAJOR):
 *   - no function is removed and no signature changes;
 *   - the layout of every struct and the value of every constant stay as
 *     they are; new fields come only in new structs with new functions;
 *   - new functions, new constants and new negative status codes may be
 *     added (a caller treats any status other than M428_OK as failure).
 * A program built against version X.Y runs with every library X.Z, Z >= Y;
 * it checks m428_version() >> 16 == X at start when it loads the library
 * at run time.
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

#ifdef __cplusplus
extern "C" {
#endif

#define M428_EXCHANGE_VERSION_MAJOR 1
#define M428_EXCHANGE_VERSION_MINOR 0
#define M428_EXCHANGE_VERSION_PATCH 0

/* A text length meaning "up to the first NUL byte". */
#define M428_NUL_TERMINATED ((size_t)-1)

/* ------------------------------------------------------------------------ */
/* Status codes */
typedef int32_t m428_status;
enum {
  M428_OK = 0,
  M428_E_ARGUMENT = -1,  /* a NULL handle or pointer, or a value out of range */
  M428_E_RANGE = -2,     /* first/count outside what is held */
  M428_E_BAD_TEXT = -3,  /* a text that is not valid UTF-8 */
  M428_E_NO_MEMORY = -4, /* out of memory; a record that was not stored makes
                            m428_save refuse the incomplete answer */
  M428_E_LOAD = -5,      /* the file could not be read: see m428_load_result */
  M428_E_SAVE = -6,      /* the answer could not be saved: see m428_save_result */
  M428_E_SMALL = -7,     /* the caller's buffer is too small: *needed says how large */
  M428_E_ABANDONED = -8, /* a replay was abandoned (Escape): the answer was not made */
  M428_E_INTERNAL = -9   /* an unexpected failure inside the library */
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
  M428_KIND_DIM = 7,
  M428_KIND_BLOCK = 8,   /* read, never written back */
  M428_KIND_SOLID2 = 9,
  M428_KIND_SOLID3 = 10,
  M428_KIND_SOLID4 = 11,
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
  M428_LOAD_READ_FAILED = 3,   /* an I/O error while reading */
  M428_LOAD_DECODE_FAILED = 4, /* bytes that do not decode; see error_offset */
  M428_LOAD_TOO_LARGE = 5      /* larger than the loader accepts */
};

/* The file's encoding (m428_load_result.encoding). */
enum {
  M428_ENCODING_ANSI = 0,    /* no byte-order mark: CP932, the system's code page on Windows */
  M428_ENCODING_UTF8 = 1,    /* EF BB BF */
  M428_ENCODING_UTF16LE = 2, /* FF FE */
  M428_ENCODING_UTF16BE = 3  /* FE FF */
};

/* Which text m428_get_text returns. */
enum {
  M428_TEXT_ZUMEN_FILE = 0, /* the drawing's file name ("file="); index unused */
  M428_TEXT_CUR_FONT = 1,   /* the host's current font; index unused */
  M428_TEXT_LGRP_NAME = 2,  /* name of layer group index (0..15) */
  M428_TEXT_LAY_NAME = 3    /* name of layer index = group * 16 + layer (0..255) */
};

/* Which string of an entity the bulk string reader returns. */
enum {
  M428_STRING_TEXT = 0, /* texts: the text; dims: the dimension text; blocks: the name */
  M428_STRING_FONT = 1  /* texts and dims: the font name */
};

/* ------------------------------------------------------------------------ */
/* Plain records. Every struct is laid out without implicit padding. */

typedef struct m428_load_result {
  int32_t status;       /* M428_LOAD_* */
  int32_t encoding;     /* M428_ENCODING_* */
  uint64_t bytes;       /* size of the file */
  uint64_t error_offset; /* M428_LOAD_DECODE_FAILED: byte offset of the first bad byte */
  char reason[512];     /* one sentence for a user, UTF-8, NUL-terminated ("" when read) */
} m428_load_result;

typedef struct m428_save_result {
  int32_t ok;           /* 1 saved, 0 not (the target keeps its previous bytes) */
  uint32_t first_replaced; /* the first character of the answer that its encoding
                            cannot hold (a code point), 0 when there is none */
  uint64_t replaced;    /* how many such characters: written as "?", or, with
                           m428_set_refuse_replacement, the reason it was not saved */
  uint64_t first_replaced_line; /* the answer's line of the first one, from 1 */
  char reason[512];     /* one sentence for a user, UTF-8, NUL-terminated */
} m428_save_result;

/* The attributes of one entity. */
typedef struct m428_attr {
  int32_t ipno; /* indicated point the entity refers to ("hhp"), 0 none */
  int32_t lgrp; /* layer group 0..15 ("lg") */
  int32_t lay;  /* layer 0..15 within the group ("ly") */
  int32_t col;  /* colour ("lc"); texts: text colour; solids: 10 = own colour */
  int32_t ltp;  /* line type ("lt") */
  int32_t wid;  /* line width ("lw") */
  int32_t attr; /* attribute bits 1, 2, 4, 8, 16 ("z1".."z5") */
} m428_attr;

/* One entry of the entity index. */
typedef struct m428_ent_no {
  int32_t kind; /* M428_KIND_* */
  int32_t no;   /* position in the kind's array, from 0 */
} m428_ent_no;

typedef struct m428_line {
  m428_attr att;
  int32_t crv_no; /* curve run ("pl") it came in; 0 for a single line */
  double x1, y1, x2, y2;
} m428_line;

typedef struct m428_circle {
  m428_attr att;
  int32_t reserved;
  double cx, cy, r;
} m428_circle;

typedef struct m428_arc {
  m428_attr att;
  int32_t reserved;
  double cx, cy, r;
  double sa, ea; /* start and end angle */
  double he;     /* flatness ratio */
  double ka;     /* axis angle */
} m428_arc;

typedef struct m428_text {
  m428_attr att;   /* att.col is the colour of the text */
  int32_t no;      /* keyword: ch 0, cv 1, cs 2, cr 3, co 4, cp 5, ct 6, ck 7, cz 8, c2 9 */
  int32_t cc;      /* the "cc" digit 0..8 */
  int32_t cn;      /* text type: 1..10 a type of the header; other values: explicit size */
  double mw, mh, md; /* character width, height, D value */
  double x1, y1;     /* first coordinate pair */
  double x2, y2;     /* direction */
  /* The text and the font name: m428_read_strings. */
} m428_text;

typedef struct m428_point {
  m428_attr att; /* att.col is the point colour ("pn") */
  int32_t reserved;
  double x, y;
} m428_point;

typedef struct m428_mark {
  m428_attr att;
  int32_t cod; /* mark code */
  double x, y;
  double bai;  /* scale factor */
  double ang;  /* angle */
} m428_mark;

typedef struct m428_dim {
  m428_attr att;
  int32_t reserved;
  m428_line lin; /* the dimension line */
  m428_text txt; /* the dimension text (its strings: m428_read_strings) */
} m428_dim;

typedef struct m428_block {
  m428_attr att;
  int32_t reserved;
  double x, y;
  /* The block's name: m428_read_strings. */
} m428_block;

/* Solids: color is the packed RGB value (red + green * 256 + blue * 65536)
 * in effect when att.col is 10. */
typedef struct m428_solid2 {
  m428_attr att;
  int32_t color;
  double x1, y1, x2, y2;
} m428_solid2;

typedef struct m428_solid3 {
  m428_attr att;
  int32_t color;
  double x1, y1, x2, y2, x3, y3;
} m428_solid3;

typedef struct m428_solid4 {
  m428_attr att;
  int32_t color;
  double x1, y1, x2, y2, x3, y3, x4, y4;
} m428_solid4;

/* Arc solids "sc" and "se": centre, radius, flatness ratio, axis angle,
 * start angle, angle span, and a code. */
typedef struct m428_solid_arc {
  m428_attr att;
  int32_t color;
  double cx, cy, r, he, ka, sa, da;
  int32_t fl;
  int32_t reserved;
} m428_solid_arc;

/* Ring solids "so" and "sg": as the arc solids with an inner radius. */
typedef struct m428_solid_ring {
  m428_attr att;
  int32_t color;
  double cx, cy, r, he, ka, sa, da;
  double ri;
} m428_solid_ring;

/* One text type of the header ("hcw", "hch", "hcd", "hcc"). */
typedef struct m428_mojisyu {
  double mw, mh, md; /* character width, height, D value */
  int32_t mc;        /* colour of texts of this type */
  int32_t reserved;
} m428_mojisyu;

/* The header values the host reports. */
typedef struct m428_header {
  int32_t moji_code;      /* 1: the file was UTF-8 (with its mark): the answer is UTF-8 */
  int32_t zusun;          /* 1: "bz" was read */
  double jikukaku;        /* axis angle ("hk") */
  double lgrp_scale[16];  /* per layer group ("hs") */
  double zumen_xsize, zumen_ysize; /* sheet ("hzs") */
  m428_mojisyu mojisyu[10]; /* text types 1..10 at [0..9] */
  int32_t rgb[356];       /* "hrgb" values 1..356 at [0..355] */
  double area_x1, area_y1, area_x2, area_y2; /* "hn" */
  int32_t lgrp_stat[16];  /* layer group states */
  int32_t lay_stat[256];  /* layer states, group * 16 + layer */
  int32_t ipoint_n;       /* indicated points stored ("hp") */
  int32_t wid_f;          /* 1: the file held a width record */
} m428_header;

/* One indicated point ("hp"), numbers 1..99. */
typedef struct m428_ipoint {
  int32_t flg; /* 1: the host gave this point */
  int32_t sta; /* suffix: 0 none, 1 "-", 2 "ln", 3 "ci", 4 "ch" */
  double x, y;
} m428_ipoint;

/* The current attributes: the host's settings. */
typedef struct m428_current {
  int32_t lgrp, lay, col, ltp, wid, mjs;
  double mjs_w, mjs_h, mjs_d;
  int32_t mjs_c;
  int32_t reserved;
  /* The current font: m428_get_text(M428_TEXT_CUR_FONT). */
} m428_current;

/* Entity counts by kind (index 0: the entity index, M428_KIND_* otherwise). */
typedef struct m428_counts {
  int32_t n[16];
} m428_counts;

typedef struct m428_exchange m428_exchange; /* opaque */

/* ------------------------------------------------------------------------ */
/* Version */

/* (major << 16) | (minor << 8) | patch of the library that is loaded. */
M428_API uint32_t m428_version(void);
/* "1.0.0": static, NUL-terminated. */
M428_API const char *m428_version_string(void);
/* A short English name of a status code: static, NUL-terminated. */
M428_API const char *m428_status_text(m428_status status);

/* ------------------------------------------------------------------------ */
/* Handles */

/* A fresh, empty container; NULL when out of memory. */
M428_API m428_exchange *m428_create(void);
/* Frees the handle; NULL is allowed. */
M428_API void m428_destroy(m428_exchange *ex);
/* Empties the container (entities, header, output buffer) as if fresh. */
M428_API m428_status m428_clear(m428_exchange *ex);

/* ------------------------------------------------------------------------ */
/* Reading */

/* Loads an exchange file and reads every line (path in UTF-8); what the
 * handle held before is replaced. All or nothing: when it fails the handle
 * keeps what it held. result (may be NULL) says what was found. M428_E_LOAD
 * when the file could not be read. */
M428_API m428_status m428_open(m428_exchange *ex, const char *path, size_t path_len,
                               m428_load_result *result);
/* Reads one line of an exchange file, as a line of a file opened. */
M428_API m428_status m428_parse_line(m428_exchange *ex, const char *line, size_t len);

M428_API m428_status m428_get_header(const m428_exchange *ex, m428_header *out);
M428_API m428_status m428_get_current(const m428_exchange *ex, m428_current *out);
/* The indicated points first .. first + count - 1 (numbers 1..99; an
 * entity's att.ipno refers to one). */
M428_API m428_status m428_read_ipoints(const m428_exchange *ex, int32_t first, int32_t count,
                                       m428_ipoint *out);
/* A text of the header (M428_TEXT_*), UTF-8, NUL-terminated when it fits:
 * copies at most cap bytes into buf; *len (may be NULL) gets the text's
 * length without the NUL. M428_E_SMALL when cap <= length. */
M428_API m428_status m428_get_text(const m428_exchange *ex, int32_t which, int32_t index,
                                   char *buf, size_t cap, size_t *len);

/* ------------------------------------------------------------------------ */
/* Held entities, in bulk */

M428_API m428_status m428_get_counts(const m428_exchange *ex, m428_counts *out);
/* The number held of one kind (M428_KIND_REMOVED: the index's length); -1
 * for a NULL handle or an unknown kind. */
M428_API int32_t m428_count(const m428_exchange *ex, int32_t kind);

M428_API m428_status m428_read_index(const m428_exchange *ex, int32_t first, int32_t count,
                                     m428_ent_no *out);
M428_API m428_status m428_read_lines(const m428_exchange *ex, int32_t first, int32_t count,
                                     m428_line *out);
M428_API m428_status m428_read_circles(const m428_exchange *ex, int32_t first, int32_t count,
                                       m428_circle *out);
M428_API m428_status m428_read_arcs(const m428_exchange *ex, int32_t first, int32_t count,
                                    m428_arc *out);
M428_API m428_status m428_read_texts(const m428_exchange *ex, int32_t first, int32_t count,
                                     m428_text *out);
M428_API m428_status m428_read_points(const m428_exchange *ex, int32_t first, int32_t count,
                                      m428_point *out);
M428_API m428_status m428_read_marks(const m428_exchange *ex, int32_t first, int32_t count,
                                     m428_mark *out);
M428_API m428_status m428_read_dims(const m428_exchange *ex, int32_t first, int32_t count,
                                    m428_dim *out);
M428_API m428_status m428_read_blocks(const m428_exchange *ex, int32_t first, int32_t count,
                                      m428_block *out);
M428_API m428_status m428_read_solid2s(const m428_exchange *ex, int32_t first, int32_t count,
                                       m428_solid2 *out);
M428_API m428_status m428_read_solid3s(const m428_exchange *ex, int32_t first, int32_t count,
                                       m428_solid3 *out);
M428_API m428_status m428_read_solid4s(const m428_exchange *ex, int32_t first, int32_t count,
                                       m428_solid4 *out);
/* kind: M428_KIND_SOLIDC or M428_KIND_SOLIDE. */
M428_API m428_status m428_read_solid_arcs(const m428_exchange *ex, int32_t kind, int32_t first,
                                          int32_t count, m428_solid_arc *out);
/* kind: M428_KIND_SOLIDO or M428_KIND_SOLIDG. */
M428_API m428_status m428_read_solid_rings(const m428_exchange *ex, int32_t kind,
                                           int32_t first, int32_t count, m428_solid_ring *out);

/* The strings of count entities of a kind (M428_KIND_TEXT, _DIM, _BLOCK)
 * from first, in bulk: their UTF-8 bytes one after the other in pool, and
 * count + 1 offsets, string i being pool[offsets[i] .. offsets[i + 1]).
 * *needed (may be NULL) gets the pool size required; M428_E_SMALL (offsets
 * and pool untouched) when pool_cap is below it. */
M428_API m428_status m428_read_strings(const m428_exchange *ex, int32_t kind, int32_t field,
                                       int32_t first, int32_t count, char *pool,
                                       size_t pool_cap, size_t *offsets, size_t *needed);

/* ------------------------------------------------------------------------ */
/* Attribute setters: what the next entities added without attributes take. */
M428_API m428_status m428_a_lgrp(m428_exchange *ex, int32_t lgrp);
M428_API m428_status m428_a_lay(m428_exchange *ex, int32_t lay);
/* mode 1: col is a packed RGB value, matched to the nearest colour number. */
M428_API m428_status m428_a_col(m428_exchange *ex, int32_t col, int32_t mode);
M428_API m428_status m428_a_ltp(m428_exchange *ex, int32_t ltp, int32_t mode);
M428_API m428_status m428_a_wid(m428_exchange *ex, int32_t wid);
M428_API m428_status m428_a_mjs(m428_exchange *ex, int32_t mjs, double mw, double mh, double md,
                                int32_t col, int32_t mode);
M428_API m428_status m428_a_mbs(m428_exchange *ex, int32_t mbs);
M428_API m428_status m428_a_font(m428_exchange *ex, const char *font, size_t len);
M428_API m428_status m428_a_pcol(m428_exchange *ex, int32_t col, int32_t mode);
M428_API m428_status m428_a_scol(m428_exchange *ex, int32_t col);
M428_API m428_status m428_a_scol_rgb(m428_exchange *ex, int32_t r, int32_t g, int32_t b);
M428_API m428_status m428_a_attr(m428_exchange *ex, int32_t attr);

/* ------------------------------------------------------------------------ */
/* Adders: at NULL takes the setters' attributes. An entity too small to
 * draw (coinciding points, a radius of at most 1e-10, ...) is not added;
 * that is not a failure. */
M428_API m428_status m428_add_line(m428_exchange *ex, const m428_attr *at, double x1, double y1,
                                   double x2, double y2);
M428_API m428_status m428_add_point(m428_exchange *ex, const m428_attr *at, double x, double y);
M428_API m428_status m428_add_mark(m428_exchange *ex, const m428_attr *at, double x, double y,
                                   double bai, double ang, int32_t cod);
M428_API m428_status m428_add_circle(m428_exchange *ex, const m428_attr *at, double x, double y,
                                     double r);
M428_API m428_status m428_add_arc(m428_exchange *ex, const m428_attr *at, double x, double y,
                                  double r, double sa, double ea, double he, double ka);
M428_API m428_status m428_add_text(m428_exchange *ex, const m428_attr *at, int32_t no,
                                   double x1, double y1, double x2, double y2, const char *text,
                                   size_t len);
M428_API m428_status m428_add_dim(m428_exchange *ex, const m428_attr *at, double lx1,
                                  double ly1, double lx2, double ly2, double tx1, double ty1,
                                  double tx2, double ty2, const char *text, size_t len);
M428_API m428_status m428_add_solid2(m428_exchange *ex, const m428_attr *at, double x1,
                                     double y1, double x2, double y2);
M428_API m428_status m428_add_solid3(m428_exchange *ex, const m428_attr *at, double x1,
                                     double y1, double x2, double y2, double x3, double y3);
M428_API m428_status m428_add_solid4(m428_exchange *ex, const m428_attr *at, double x1,
                                     double y1, double x2, double y2, double x3, double y3,
                                     double x4, double y4);
M428_API m428_status m428_add_solidc(m428_exchange *ex, const m428_attr *at, double x, double y,
                                     double r, double he, double ka, double sa, double da,
                                     int32_t cod);
M428_API m428_status m428_add_solidd(m428_exchange *ex, const m428_attr *at, double x, double y,
                                     double r, double he, double ka, double sa, double da,
                                     int32_t cod);
M428_API m428_status m428_add_solido(m428_exchange *ex, const m428_attr *at, double x, double y,
                                     double r, double he, double ka, double sa, double da,
                                     double ri);
M428_API m428_status m428_add_solidg(m428_exchange *ex, const m428_attr *at, double x, double y,
                                     double r, double he, double ka, double sa, double da,
                                     double ri);

/* Held entities in bulk, as given: each element is appended to its kind's
 * array and to the index exactly as it stands (attributes and colour
 * included, no geometry test), as the reader would hold it. All or nothing. */
M428_API m428_status m428_append_lines(m428_exchange *ex, const m428_line *items, int32_t count);
M428_API m428_status m428_append_solid2s(m428_exchange *ex, const m428_solid2 *items,
                                         int32_t count);
/* Every entity of one kind leaves the container: its index entries become
 * M428_KIND_REMOVED (the index keeps its length and order) and its array is
 * emptied. */
M428_API m428_status m428_remove_kind(m428_exchange *ex, int32_t kind);

/* ------------------------------------------------------------------------ */
/* The answer's records, collected in the output buffer */

M428_API m428_status m428_s_init(m428_exchange *ex);
/* Appends one line as it stands (e.g. "hd"). */
M428_API m428_status m428_send_mem(m428_exchange *ex, const char *line, size_t len);
/* Empties the output buffer. */
M428_API m428_status m428_stop(m428_exchange *ex);
M428_API m428_status m428_s_comment(m428_exchange *ex, const char *text, size_t len);
M428_API m428_status m428_s_area(m428_exchange *ex);
M428_API m428_status m428_s_lgrp(m428_exchange *ex, int32_t lgrp);
M428_API m428_status m428_s_lay(m428_exchange *ex, int32_t lay);
M428_API m428_status m428_s_col(m428_exchange *ex, int32_t col, int32_t mode);
M428_API m428_status m428_s_ltp(m428_exchange *ex, int32_t ltp, int32_t mode);
M428_API m428_status m428_s_wid(m428_exchange *ex, int32_t wid);
M428_API m428_status m428_s_mjs(m428_exchange *ex, int32_t mjs, double mw, double mh, double md,
                                int32_t col, int32_t mode);
M428_API m428_status m428_s_mbs(m428_exchange *ex, int32_t mbs);
M428_API m428_status m428_s_font(m428_exchange *ex, const char *font, size_t len);
M428_API m428_status m428_s_pcol(m428_exchange *ex, int32_t col, int32_t mode);
M428_API m428_status m428_s_scol(m428_exchange *ex, int32_t col);
M428_API m428_status m428_s_scol_rgb(m428_exchange *ex, int32_t r, int32_t g, int32_t b);
M428_API m428_status m428_s_attr(m428_exchange *ex, int32_t attr);

M428_API m428_status m428_s_line(m428_exchange *ex, double x1, double y1, double x2, double y2);
M428_API m428_status m428_s_pline_start(m428_exchange *ex);
M428_API m428_status m428_s_pline_end(m428_exchange *ex);
M428_API m428_status m428_s_pline(m428_exchange *ex);
M428_API m428_status m428_s_pline_reset(m428_exchange *ex);
M428_API m428_status m428_s_pline_set(m428_exchange *ex, double x1, double y1, double x2,
                                      double y2);
M428_API m428_status m428_s_point(m428_exchange *ex, double x, double y);
M428_API m428_status m428_s_mark(m428_exchange *ex, double x, double y, double bai, double ang,
                                 int32_t cod);
M428_API m428_status m428_s_circle(m428_exchange *ex, double x, double y, double r);
M428_API m428_status m428_s_arc(m428_exchange *ex, double x, double y, double r, double sa,
                                double ea, double he, double ka);
M428_API m428_status m428_s_text(m428_exchange *ex, int32_t no, double x1, double y1, double x2,
                                 double y2, const char *text, size_t len);
M428_API m428_status m428_s_dim(m428_exchange *ex, double lx1, double ly1, double lx2,
                                double ly2, double tx1, double ty1, double tx2, double ty2,
                                const char *text, size_t len);
M428_API m428_status m428_s_solid2(m428_exchange *ex, double x1, double y1, double x2,
                                   double y2);
M428_API m428_status m428_s_solid3(m428_exchange *ex, double x1, double y1, double x2,
                                   double y2, double x3, double y3);
M428_API m428_status m428_s_solid4(m428_exchange *ex, double x1, double y1, double x2,
                                   double y2, double x3, double y3, double x4, double y4);
M428_API m428_status m428_s_solidc(m428_exchange *ex, double x, double y, double r, double he,
                                   double ka, double sa, double da, int32_t cod);
M428_API m428_status m428_s_solidd(m428_exchange *ex, double x, double y, double r, double he,
                                   double ka, double sa, double da, int32_t cod);
M428_API m428_status m428_s_solido(m428_exchange *ex, double x, double y, double r, double he,
                                   double ka, double sa, double da, double ri);
M428_API m428_status m428_s_solidg(m428_exchange *ex, double x, double y, double r, double he,
                                   double ka, double sa, double da, double ri);

/* Writes every held entity with the attribute records it needs. a1, a2:
 * layer group / layer override (keep: outside 0..15); a3..a7: colour, line
 * type, width, text colour, cc digit (keep: -1); a8: solid colour used when
 * a3 is 10. M428_E_ABANDONED when the replay was abandoned. */
M428_API m428_status m428_s_ent_all(m428_exchange *ex, int32_t a1, int32_t a2, int32_t a3,
                                    int32_t a4, int32_t a5, int32_t a6, int32_t a7, int32_t a8);
/* As m428_s_ent_all, the lines of curve runs last, each run in a "pl" block. */
M428_API m428_status m428_s_ent_allp(m428_exchange *ex, int32_t a1, int32_t a2, int32_t a3,
                                     int32_t a4, int32_t a5, int32_t a6, int32_t a7, int32_t a8);

/* The number of lines in the output buffer. */
M428_API int32_t m428_answer_lines(const m428_exchange *ex);
/* The bytes m428_save would write (encoding and CR LF included): copies at
 * most cap bytes into buf; *needed (may be NULL) gets the full size.
 * M428_E_SMALL when cap is below it. */
M428_API m428_status m428_answer_bytes(const m428_exchange *ex, char *buf, size_t cap,
                                       size_t *needed);

/* ------------------------------------------------------------------------ */
/* Saving */

/* Writes the output buffer ("hq" when empty) atomically over path: UTF-8
 * with its mark when the file read was UTF-8, otherwise the ANSI code page.
 * On failure the file keeps its previous bytes; result (may be NULL) says
 * why. */
M428_API m428_status m428_save(m428_exchange *ex, const char *path, size_t path_len,
                               m428_save_result *result);
/* With refuse set (not 0), m428_save, m428_s_ent_all_save and
 * m428_save_lines_to_solids refuse an answer in which a character of a text
 * has no code in the answer's encoding and would be written as "?": nothing
 * is saved, the file keeps its bytes, M428_E_SAVE, and the result names the
 * character. Off by default (the character is written as "?" and counted in
 * the result's replaced). A setting of the handle: m428_open and m428_clear
 * keep it. */
M428_API m428_status m428_set_refuse_replacement(m428_exchange *ex, int32_t refuse);
/* m428_s_ent_all followed by m428_save, the answer written to the file
 * while it is made (for very large answers). */
M428_API m428_status m428_s_ent_all_save(m428_exchange *ex, const char *path, size_t path_len,
                                         int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                         int32_t a5, int32_t a6, int32_t a7, int32_t a8,
                                         m428_save_result *result);

/* ------------------------------------------------------------------------ */
/* The line-to-solid conversion */

/* Turns every held line into a two-point solid (same end points, layer
 * group, layer, colour and width; line type 1, attribute bits 0, colour 0),
 * appended after every other entity; the lines leave the container. */
M428_API m428_status m428_lines_to_solids(m428_exchange *ex);
/* The whole answer of the line-to-solid tool saved to path: "hd", the
 * conversion, every held entity, written while it is made. After m428_open
 * and m428_s_init this writes exactly what line2solid writes. */
M428_API m428_status m428_save_lines_to_solids(m428_exchange *ex, const char *path,
                                               size_t path_len, m428_save_result *result);

#ifdef __cplusplus
}
#endif

#endif /* M428_EXCHANGE_H */
