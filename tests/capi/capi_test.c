/* The C interface, from plain C99: a table of call sequences, each with the
 * answer bytes it must leave in the output buffer, then the reading, error
 * and file cases. Built natively and with mingw-w64 (run under Wine against
 * m428_exchange.dll), so both shared libraries answer alike.
 *
 *   capi_test SAMPLE EXPECTED SCRATCH
 * SAMPLE: a sample exchange file (CP932); EXPECTED: line2solid's answer to
 * it; SCRATCH: a folder for the files the test writes. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "m428_exchange.h"

static int failures = 0;
static int checks = 0;

#define CHECK(cond)                                                     \
  do {                                                                  \
    ++checks;                                                           \
    if (!(cond)) {                                                      \
      ++failures;                                                       \
      fprintf(stderr, "%s:%d: %s: failed: %s\n", __FILE__, __LINE__,    \
              current_case, #cond);                                     \
    }                                                                   \
  } while (0)

static const char *current_case = "";

/* Prints bytes readably for a failure message. */
static void show_bytes(const char *label, const char *p, size_t n) {
  size_t i;
  fprintf(stderr, "    %s (%lu bytes): ", label, (unsigned long)n);
  for (i = 0; i < n; ++i) {
    unsigned char c = (unsigned char)p[i];
    if (c == '\r') fputs("\\r", stderr);
    else if (c == '\n') fputs("\\n", stderr);
    else if (c < 0x20 || c >= 0x7F) fprintf(stderr, "\\x%02X", c);
    else fputc(c, stderr);
  }
  fputc('\n', stderr);
}

/* The output buffer's bytes equal expected (n bytes). */
static void check_answer(const m428_exchange *ex, const char *expected, size_t n) {
  size_t needed = 0;
  char *buf;
  ++checks;
  if (m428_answer_bytes(ex, NULL, 0, &needed) != M428_E_SMALL) {
    ++failures;
    fprintf(stderr, "%s: m428_answer_bytes did not report the size\n", current_case);
    return;
  }
  buf = (char *)malloc(needed + 1);
  if (!buf || m428_answer_bytes(ex, buf, needed, NULL) != M428_OK || needed != n ||
      memcmp(buf, expected, n) != 0) {
    ++failures;
    fprintf(stderr, "%s: the answer differs\n", current_case);
    show_bytes("expected", expected, n);
    if (buf) show_bytes("got     ", buf, needed);
  }
  free(buf);
}

/* Reads a file whole; NULL when it cannot. */
static char *read_file(const char *path, size_t *n) {
  FILE *f = fopen(path, "rb");
  char *buf;
  long size;
  if (!f) return NULL;
  if (fseek(f, 0, SEEK_END) != 0 || (size = ftell(f)) < 0 || fseek(f, 0, SEEK_SET) != 0) {
    fclose(f);
    return NULL;
  }
  buf = (char *)malloc((size_t)size + 1);
  if (buf && fread(buf, 1, (size_t)size, f) != (size_t)size) {
    free(buf);
    buf = NULL;
  }
  fclose(f);
  *n = (size_t)size;
  return buf;
}

static int write_file(const char *path, const char *bytes, size_t n) {
  FILE *f = fopen(path, "wb");
  if (!f) return 0;
  if (fwrite(bytes, 1, n, f) != n) {
    fclose(f);
    return 0;
  }
  return fclose(f) == 0;
}

static void parse_all(m428_exchange *ex, const char *const *lines) {
  for (; *lines; ++lines) CHECK(m428_parse_line(ex, *lines, M428_NUL_TERMINATED) == M428_OK);
}

/* --- the table: call sequences and the answer bytes they leave ------------------ */

/* The road of one file: lines become solids after every other entity. */
static const char *const road[] = {"lg0", "ly1", "lc2", "lt1", "0 0 100 0", "ci 50 50 10", NULL};
static const char road_answer[] =
    "hd\r\nlg0\r\nly1\r\nlc2\r\nlt1\r\nci 50 50 10\r\nsl 0 0 100 0\r\n";

static void case_convert(m428_exchange *ex) {
  parse_all(ex, road);
  CHECK(m428_s_init(ex) == M428_OK);
  CHECK(m428_send_mem(ex, "hd", 2) == M428_OK);
  CHECK(m428_lines_to_solids(ex) == M428_OK);
  CHECK(m428_count(ex, M428_KIND_LINE) == 0);
  CHECK(m428_count(ex, M428_KIND_SOLID2) == 1);
  CHECK(m428_s_ent_all(ex, NULL) == M428_OK);
}

/* The same conversion made by a caller from the bulk reader, the removal
 * and the bulk append, as another language's version of it would. */
static void case_convert_by_hand(m428_exchange *ex) {
  m428_line line;
  m428_solid2 solid;
  parse_all(ex, road);
  CHECK(m428_s_init(ex) == M428_OK);
  CHECK(m428_send_mem(ex, "hd", M428_NUL_TERMINATED) == M428_OK);
  CHECK(m428_read_lines(ex, 0, 1, &line, sizeof line) == M428_OK);
  CHECK(line.att.lay == 1 && line.att.col == 2 && line.x2 == 100.0);
  memset(&solid, 0, sizeof solid);
  solid.att = line.att;
  solid.att.ltp = 1;
  solid.att.attr = 0;
  solid.x1 = line.x1;
  solid.y1 = line.y1;
  solid.x2 = line.x2;
  solid.y2 = line.y2;
  CHECK(m428_remove_kind(ex, M428_KIND_LINE) == M428_OK);
  CHECK(m428_append_solid2s(ex, &solid, 1, sizeof solid) == M428_OK);
  CHECK(m428_count(ex, M428_KIND_REMOVED) == 3);
  CHECK(m428_s_ent_all(ex, NULL) == M428_OK);
}

/* Adders with explicit attributes and with the setters' ones; a text in
 * UTF-8 comes out in CP932; a degenerate line is not added. */
static void case_adders(m428_exchange *ex) {
  const m428_attr at = {0, 3, 4, 5, 2, 7, 1};
  CHECK(m428_s_init(ex) == M428_OK);
  CHECK(m428_add_line(ex, &at, 0, 0, 1.5, 2) == M428_OK);
  CHECK(m428_add_line(ex, &at, 1, 1, 1, 1) == M428_OK); /* coinciding: not added */
  CHECK(m428_add_text(ex, &at, 0, 1, 2, 1, 0, "\xE5\x9B\xB3\xE9\x9D\xA2" "ABC",
                      M428_NUL_TERMINATED) == M428_OK);
  CHECK(m428_a_lgrp(ex, 2) == M428_OK);
  CHECK(m428_a_col(ex, 6, 0) == M428_OK);
  CHECK(m428_add_solid2(ex, NULL, 0, 0, 1, 1) == M428_OK);
  CHECK(m428_count(ex, M428_KIND_LINE) == 1);
  CHECK(m428_s_ent_all(ex, NULL) == M428_OK);
}
static const char adders_answer[] =
    "lg3\r\nly4\r\nlc5\r\nlt2\r\nz1\r\n0 0 1.5 2\r\n"
    "cn1\r\ncc0\r\ncn\"$<\x82l\x82r \x83S\x83V\x83" "b\x83N>\r\nz1\r\n"
    "ch 1 2 1 0 \"\x90}\x96\xca" "ABC\r\n"
    "lg2\r\nly0\r\nlc6\r\nsl 0 0 1 1\r\n"
    "lg0\r\nly0\r\n"; /* the replay ends in the current layer group and layer */

/* The record writers one by one, numbers in their fixed format. */
static void case_writers(m428_exchange *ex) {
  CHECK(m428_s_init(ex) == M428_OK);
  CHECK(m428_s_col(ex, 3, 0) == M428_OK);
  CHECK(m428_s_line(ex, 0, 0, 0.1, 1.0 / 3.0) == M428_OK);
  CHECK(m428_s_scol_rgb(ex, 255, 0, 0) == M428_OK);
  CHECK(m428_s_solid2(ex, 1, 2, 3, 4) == M428_OK);
  CHECK(m428_s_circle(ex, 0, 0, 1e-7) == M428_OK);
  CHECK(m428_s_text(ex, 0, 0, 0, 1, 0, "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", 9) == M428_OK);
  CHECK(m428_s_point(ex, 1, 1) == M428_OK);
  CHECK(m428_s_comment(ex, "note", 4) == M428_OK);
  CHECK(m428_answer_lines(ex) == 8);
}
static const char writers_answer[] =
    "lc3\r\n0 0 0.1 0.333333333333333\r\nlc10 255\r\nsl 1 2 3 4\r\nci 0 0 1E-7\r\n"
    "ch 0 0 1 0 \"\x83" "e\x83X\x83g\r\npt 1 1\r\nh#note\r\n";

/* Text that is not UTF-8 is refused and writes nothing; an empty buffer
 * answers "hq". */
static void case_bad_text(m428_exchange *ex) {
  CHECK(m428_send_mem(ex, "a\xFF", 2) == M428_E_BAD_TEXT);
  CHECK(m428_s_comment(ex, "\xC3", 1) == M428_E_BAD_TEXT);
  CHECK(m428_add_text(ex, NULL, 0, 0, 0, 1, 0, "\xED\xA0\x80", 3) == M428_E_BAD_TEXT);
  CHECK(m428_count(ex, M428_KIND_TEXT) == 0);
  CHECK(m428_answer_lines(ex) == 0);
}

/* The replay with curve runs last, and with a colour override (the
 * arguments reach the library in their order). */
static const char *const curves[] = {"lg0", "ly0", "lc1", "lt1", "pl", "0 0 1 0", "1 0 1 1",
                                     "#", "ci 0 0 3", "5 5 6 6", NULL};
static void case_curves_last(m428_exchange *ex) {
  parse_all(ex, curves);
  CHECK(m428_s_init(ex) == M428_OK);
  CHECK(m428_s_ent_allp(ex, NULL) == M428_OK);
}
static void case_colour_override(m428_exchange *ex) {
  m428_replay_options opts = M428_REPLAY_OPTIONS_INIT;
  opts.col = 5;
  parse_all(ex, curves);
  CHECK(m428_s_init(ex) == M428_OK);
  CHECK(m428_s_ent_all(ex, &opts) == M428_OK);
}

typedef struct {
  const char *name;
  void (*run)(m428_exchange *ex);
  const char *answer;
  size_t answer_len;
} answer_case;

#define ANSWER(s) s, sizeof(s) - 1

static const answer_case answer_cases[] = {
    {"convert", case_convert, ANSWER(road_answer)},
    {"convert by hand", case_convert_by_hand, ANSWER(road_answer)},
    {"adders", case_adders, ANSWER(adders_answer)},
    {"writers", case_writers, ANSWER(writers_answer)},
    {"curve runs last", case_curves_last,
     ANSWER("lg0\r\nly0\r\nlc1\r\nlt1\r\nci 0 0 3\r\n5 5 6 6\r\n"
            "pl\r\n0 0 1 0\r\n1 0 1 1\r\n#\r\n")},
    {"colour override", case_colour_override,
     ANSWER("lg0\r\nly0\r\nlc5\r\nlt1\r\n0 0 1 0\r\n1 0 1 1\r\nci 0 0 3\r\n5 5 6 6\r\n")},
    {"bad text", case_bad_text, ANSWER("hq\r\n")}, /* an empty answer: "hq" */
};

/* --- reading in bulk ------------------------------------------------------------------ */
static void test_bulk_reading(void) {
  static const char *const lines[] = {
      "hk 90", "hzs 420 297", "lg1", "ly2", "lc3", "lt4", "lw5", "z2",
      "1 2 3 4", "pl", "0 0 1 0", "1 0 1 1", "#", "ci 5 6 7", "ci 5 6 7 10 20 1.5 30",
      "pt 1 2", "pt 1 2 3 45 6", "sl 0 0 1 0 1 1", "lc10 16711680", "sl 0 0 1 0 1 1 0 1",
      "cn0 4 5 6 2", "cn$<Mincho>", "ch 0 0 1 0 \"\xE5\x9B\xB3\xE9\x9D\xA2",
      "BL 3 4 \"parts", "hp3ln 7 8", NULL};
  m428_exchange *ex = m428_create();
  m428_line l[3];
  m428_arc arc;
  m428_mark mark;
  m428_solid3 s3;
  m428_solid4 s4;
  m428_text t;
  m428_ent_no idx[20];
  m428_header h = M428_HEADER_INIT;
  m428_current cur = M428_CURRENT_INIT;
  m428_counts counts = M428_COUNTS_INIT;
  char pool[64];
  size_t offs[3];
  size_t need = 0;
  char font[8];
  size_t flen = 0;
  int i;
  current_case = "bulk reading";
  CHECK(ex != NULL);
  parse_all(ex, lines);
  CHECK(m428_get_counts(ex, &counts) == M428_OK);
  CHECK(counts.n[M428_KIND_LINE] == 3 && counts.n[M428_KIND_CIRCLE] == 1 &&
        counts.n[M428_KIND_ARC] == 1 && counts.n[M428_KIND_POINT] == 1 &&
        counts.n[M428_KIND_MARK] == 1 && counts.n[M428_KIND_SOLID3] == 1 &&
        counts.n[M428_KIND_SOLID4] == 1 && counts.n[M428_KIND_TEXT] == 1 &&
        counts.n[M428_KIND_BLOCK] == 1 && counts.n[0] == 11);

  CHECK(m428_read_lines(ex, 0, 3, l, sizeof *l) == M428_OK);
  CHECK(l[0].att.lgrp == 1 && l[0].att.lay == 2 && l[0].att.col == 3 && l[0].att.ltp == 4 &&
        l[0].att.wid == 5 && l[0].att.attr == 2 && l[0].crv_no == 0);
  CHECK(l[0].x1 == 1 && l[0].y1 == 2 && l[0].x2 == 3 && l[0].y2 == 4);
  CHECK(l[1].crv_no != 0 && l[1].crv_no == l[2].crv_no && l[2].y2 == 1);
  CHECK(m428_read_arcs(ex, 0, 1, &arc, sizeof arc) == M428_OK);
  CHECK(arc.r == 7 && arc.sa == 10 && arc.ea == 20 && arc.he == 1.5 && arc.ka == 30);
  CHECK(m428_read_marks(ex, 0, 1, &mark, sizeof mark) == M428_OK);
  CHECK(mark.x == 1 && mark.bai == 3 && mark.ang == 45 && mark.cod == 6);
  CHECK(m428_read_solid3s(ex, 0, 1, &s3, sizeof s3) == M428_OK);
  CHECK(s3.x3 == 1 && s3.y3 == 1 && s3.att.col == 3);
  CHECK(m428_read_solid4s(ex, 0, 1, &s4, sizeof s4) == M428_OK);
  CHECK(s4.att.col == 10 && s4.color == 16711680 && s4.y4 == 1);

  /* The index in file order. */
  CHECK(m428_read_index(ex, 0, 11, idx, sizeof *idx) == M428_OK);
  {
    static const int32_t kinds[11] = {1, 1, 1, 2, 3, 5, 6, 10, 11, 4, 8};
    for (i = 0; i < 11; ++i) CHECK(idx[i].kind == kinds[i]);
  }

  /* Texts: the record, then the strings in bulk (the pool too small first). */
  CHECK(m428_read_texts(ex, 0, 1, &t, sizeof t) == M428_OK);
  CHECK(t.cn == 0 && t.mw == 4 && t.mh == 5 && t.md == 6 && t.x2 == 1);
  CHECK(m428_read_strings(ex, M428_KIND_TEXT, M428_STRING_TEXT, 0, 1, pool, 2, offs, &need) ==
        M428_E_SMALL);
  CHECK(need == 6);
  CHECK(m428_read_strings(ex, M428_KIND_TEXT, M428_STRING_TEXT, 0, 1, pool, sizeof pool, offs,
                          NULL) == M428_OK);
  CHECK(offs[0] == 0 && offs[1] == 6 && memcmp(pool, "\xE5\x9B\xB3\xE9\x9D\xA2", 6) == 0);
  CHECK(m428_read_strings(ex, M428_KIND_TEXT, M428_STRING_FONT, 0, 1, pool, sizeof pool, offs,
                          NULL) == M428_OK);
  CHECK(offs[1] == 8 && memcmp(pool, "<Mincho>", 8) == 0);
  CHECK(m428_read_strings(ex, M428_KIND_BLOCK, M428_STRING_TEXT, 0, 1, pool, sizeof pool, offs,
                          NULL) == M428_OK);
  CHECK(offs[1] == 5 && memcmp(pool, "parts", 5) == 0);
  /* The same in UTF-16 units: sizes and offsets count units. */
  {
    uint16_t pool16[8];
    CHECK(m428_read_strings16(ex, M428_KIND_TEXT, M428_STRING_TEXT, 0, 1, pool16, 1, offs,
                              &need) == M428_E_SMALL);
    CHECK(need == 2);
    CHECK(m428_read_strings16(ex, M428_KIND_TEXT, M428_STRING_TEXT, 0, 1, pool16, 8, offs,
                              NULL) == M428_OK);
    CHECK(offs[0] == 0 && offs[1] == 2 && pool16[0] == 0x56F3 && pool16[1] == 0x9762);
    CHECK(m428_read_strings16(ex, M428_KIND_LINE, M428_STRING_TEXT, 0, 1, pool16, 8, offs,
                              NULL) == M428_E_ARGUMENT);
  }

  /* Indicated points: index i is point number i + 1 ("hp3" at index 2). */
  {
    m428_ipoint ip[3];
    CHECK(m428_read_ipoints(ex, 0, 3, ip, sizeof *ip) == M428_OK);
    CHECK(ip[0].flg == 0 && ip[2].flg == 1 && ip[2].sta == 2 && ip[2].x == 7 && ip[2].y == 8);
    CHECK(m428_read_ipoints(ex, -1, 1, ip, sizeof *ip) == M428_E_RANGE);
    CHECK(m428_read_ipoints(ex, 98, 1, ip, sizeof *ip) == M428_OK);
    CHECK(m428_read_ipoints(ex, 98, 2, ip, sizeof *ip) == M428_E_RANGE);
  }

  /* Header and current attributes. */
  CHECK(m428_get_header(ex, &h) == M428_OK);
  CHECK(h.jikukaku == 90 && h.zumen_xsize == 420 && h.zumen_ysize == 297 && h.moji_code == 0);
  CHECK(m428_get_current(ex, &cur) == M428_OK);
  CHECK(cur.lgrp == 1 && cur.lay == 2 && cur.col == 3 && cur.ltp == 4 && cur.wid == 5);
  CHECK(m428_get_text(ex, M428_TEXT_CUR_FONT, 0, font, sizeof font, &flen) == M428_E_SMALL);
  CHECK(flen == 8);

  /* Ranges outside what is held, and arguments that make no sense. */
  CHECK(m428_read_lines(ex, 2, 2, l, sizeof *l) == M428_E_RANGE);
  CHECK(m428_read_lines(ex, -1, 1, l, sizeof *l) == M428_E_RANGE);
  CHECK(m428_read_lines(ex, 3, 0, NULL, sizeof(m428_line)) == M428_OK);
  CHECK(m428_read_lines(ex, 0, 1, NULL, sizeof(m428_line)) == M428_E_ARGUMENT);
  CHECK(m428_read_solid_arcs(ex, M428_KIND_LINE, 0, 0, NULL, sizeof(m428_solid_arc)) == M428_E_ARGUMENT);
  CHECK(m428_read_strings(ex, M428_KIND_LINE, 0, 0, 1, pool, sizeof pool, offs, NULL) ==
        M428_E_ARGUMENT);
  CHECK(m428_count(ex, 16) == -1);
  CHECK(m428_remove_kind(ex, 0) == M428_E_ARGUMENT);
  m428_destroy(ex);
}

static void test_null_handle(void) {
  current_case = "NULL handle";
  CHECK(m428_s_init(NULL) == M428_E_HANDLE);
  CHECK(m428_open(NULL, "x", 1, NULL) == M428_E_HANDLE);
  CHECK(m428_read_lines(NULL, 0, 0, NULL, sizeof(m428_line)) == M428_E_HANDLE);
  CHECK(m428_count(NULL, 0) == -1);
  CHECK(m428_answer_lines(NULL) == -1);
  m428_destroy(NULL);
}

static void test_version(void) {
  char expect[32];
  current_case = "version";
  CHECK(m428_version() >> 16 == M428_EXCHANGE_VERSION_MAJOR);
  sprintf(expect, "%d.%d.%d", (int)(m428_version() >> 16), (int)((m428_version() >> 8) & 0xFF),
          (int)(m428_version() & 0xFF));
  CHECK(strcmp(m428_version_string(), expect) == 0);
  CHECK(strcmp(m428_status_text(M428_E_RANGE), "range outside what is held") == 0);
}

/* Every kind's record size as this header lays the records out: what a
 * binding compares its own declarations with. */
static void test_record_sizes(void) {
  static const struct {
    int32_t kind;
    size_t size;
  } sizes[] = {
      {M428_KIND_REMOVED, sizeof(m428_ent_no)},   {M428_KIND_LINE, sizeof(m428_line)},
      {M428_KIND_CIRCLE, sizeof(m428_circle)},    {M428_KIND_ARC, sizeof(m428_arc)},
      {M428_KIND_TEXT, sizeof(m428_text)},        {M428_KIND_POINT, sizeof(m428_point)},
      {M428_KIND_MARK, sizeof(m428_mark)},        {M428_KIND_DIM, sizeof(m428_dim)},
      {M428_KIND_BLOCK, sizeof(m428_block)},      {M428_KIND_SOLID2, sizeof(m428_solid2)},
      {M428_KIND_SOLID3, sizeof(m428_solid3)},    {M428_KIND_SOLID4, sizeof(m428_solid4)},
      {M428_KIND_SOLIDC, sizeof(m428_solid_arc)}, {M428_KIND_SOLIDE, sizeof(m428_solid_arc)},
      {M428_KIND_SOLIDO, sizeof(m428_solid_ring)}, {M428_KIND_SOLIDG, sizeof(m428_solid_ring)},
      {-1, 0}, {16, 0}, {INT32_MIN, 0}, {INT32_MAX, 0}};
  size_t i;
  current_case = "record sizes";
  for (i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
    if (m428_record_size(sizes[i].kind) != (int32_t)sizes[i].size) {
      fprintf(stderr, "    kind %ld: %ld bytes, the header's record has %lu\n",
              (long)sizes[i].kind, (long)m428_record_size(sizes[i].kind),
              (unsigned long)sizes[i].size);
    }
    CHECK(m428_record_size(sizes[i].kind) == (int32_t)sizes[i].size);
  }
}

/* --- files ------------------------------------------------------------------------------ */
static void path_in(char *out, size_t cap, const char *dir, const char *name) {
  if (strlen(dir) + strlen(name) + 2 > cap) {
    fprintf(stderr, "path too long: %s\n", dir);
    exit(2);
  }
  strcpy(out, dir);
  strcat(out, "/");
  strcat(out, name);
}

static void test_files(const char *sample, const char *expected_path, const char *scratch) {
  char path[1024], missing[1024], bad[1024];
  size_t n_exp = 0, n_got = 0;
  char *expected = read_file(expected_path, &n_exp);
  char *got;
  m428_exchange *ex = m428_create();
  m428_load_result lr = M428_LOAD_RESULT_INIT;
  m428_save_result sr = M428_SAVE_RESULT_INIT;
  int32_t lines_before;

  current_case = "files";
  CHECK(expected != NULL);
  if (!expected || !ex) return;

  /* line2solid's answer through the whole-answer call... */
  CHECK(m428_open(ex, sample, M428_NUL_TERMINATED, &lr) == M428_OK);
  CHECK(lr.status == M428_LOAD_OK && lr.encoding == M428_ENCODING_ANSI && lr.bytes > 0);
  lines_before = m428_count(ex, M428_KIND_LINE);
  CHECK(lines_before > 0);
  CHECK(m428_s_init(ex) == M428_OK);
  path_in(path, sizeof path, scratch, "answer1.txt");
  CHECK(m428_save_lines_to_solids(ex, path, M428_NUL_TERMINATED, &sr) == M428_OK);
  CHECK(sr.status == M428_SAVE_OK);
  got = read_file(path, &n_got);
  CHECK(got && n_got == n_exp && memcmp(got, expected, n_exp) == 0);
  free(got);

  /* ...and step by step, saved with m428_save. */
  CHECK(m428_open(ex, sample, strlen(sample), NULL) == M428_OK);
  CHECK(m428_count(ex, M428_KIND_LINE) == lines_before);
  CHECK(m428_s_init(ex) == M428_OK);
  CHECK(m428_send_mem(ex, "hd", 2) == M428_OK);
  CHECK(m428_lines_to_solids(ex) == M428_OK);
  CHECK(m428_s_ent_all(ex, NULL) == M428_OK);
  check_answer(ex, expected, n_exp);
  path_in(path, sizeof path, scratch, "answer2.txt");
  CHECK(m428_save(ex, path, M428_NUL_TERMINATED, &sr) == M428_OK);
  got = read_file(path, &n_got);
  CHECK(got && n_got == n_exp && memcmp(got, expected, n_exp) == 0);
  free(got);

  /* ...and written while it is made. */
  CHECK(m428_open(ex, sample, M428_NUL_TERMINATED, NULL) == M428_OK);
  CHECK(m428_s_init(ex) == M428_OK);
  CHECK(m428_send_mem(ex, "hd", 2) == M428_OK);
  CHECK(m428_lines_to_solids(ex) == M428_OK);
  path_in(path, sizeof path, scratch, "answer3.txt");
  CHECK(m428_s_ent_all_save(ex, path, M428_NUL_TERMINATED, NULL, &sr) == M428_OK);
  got = read_file(path, &n_got);
  CHECK(got && n_got == n_exp && memcmp(got, expected, n_exp) == 0);
  free(got);

  /* A missing file: all or nothing, the handle keeps what it held. */
  path_in(missing, sizeof missing, scratch, "no such file.txt");
  CHECK(m428_open(ex, sample, M428_NUL_TERMINATED, NULL) == M428_OK);
  CHECK(m428_open(ex, missing, M428_NUL_TERMINATED, &lr) == M428_E_LOAD);
  CHECK(lr.status == M428_LOAD_NOT_FOUND && lr.reason[0] != '\0');
  CHECK(m428_count(ex, M428_KIND_LINE) == lines_before);

  /* A file name that is not UTF-8: refused, with a reason. */
  CHECK(m428_open(ex, "x\xFF", 2, &lr) == M428_E_BAD_TEXT);
  CHECK(lr.status == M428_LOAD_NOT_TRIED && lr.reason[0] != '\0');
  CHECK(m428_save(ex, "x\xFF", 2, &sr) == M428_E_BAD_TEXT);
  CHECK(sr.status == M428_SAVE_NOT_TRIED && sr.reason[0] != '\0');

  /* Bytes that do not decode: refused with their offset. */
  path_in(bad, sizeof bad, scratch, "bad.txt");
  CHECK(write_file(bad, "0 0 1 0\r\n\x82", 10));
  CHECK(m428_open(ex, bad, M428_NUL_TERMINATED, &lr) == M428_E_LOAD);
  CHECK(lr.status == M428_LOAD_DECODE_FAILED && lr.error_offset == 9);

  /* A save that cannot succeed: the target keeps its bytes. */
  CHECK(write_file(bad, "keep", 4));
  path_in(path, sizeof path, bad, "answer.txt"); /* a folder that is a file */
  CHECK(m428_save(ex, path, M428_NUL_TERMINATED, &sr) == M428_E_SAVE);
  CHECK(sr.status == M428_SAVE_FAILED && sr.reason[0] != '\0');
  got = read_file(bad, &n_got);
  CHECK(got && n_got == 4 && memcmp(got, "keep", 4) == 0);
  free(got);

  /* A UTF-8 file (its mark read) is answered in UTF-8 with its mark. */
  {
    static const char utf8_answer[] = "\xEF\xBB\xBF" "ch 0 0 1 0 \"\xE5\x9B\xB3\r\n";
    m428_header h = M428_HEADER_INIT;
    path_in(path, sizeof path, scratch, "utf8.txt");
    CHECK(write_file(path, "\xEF\xBB\xBF" "0 0 1 0\r\n", 12));
    CHECK(m428_open(ex, path, M428_NUL_TERMINATED, &lr) == M428_OK);
    CHECK(lr.encoding == M428_ENCODING_UTF8);
    CHECK(m428_get_header(ex, &h) == M428_OK && h.moji_code == 1);
    CHECK(m428_s_init(ex) == M428_OK);
    CHECK(m428_stop(ex) == M428_OK);
    CHECK(m428_s_text(ex, 0, 0, 0, 1, 0, "\xE5\x9B\xB3", 3) == M428_OK);
    check_answer(ex, utf8_answer, sizeof utf8_answer - 1);
  }

  /* A text the ANSI answer cannot hold (U+2000B): written as "?" and counted,
     or, with the refusal set (kept across m428_open), not saved at all. */
  {
    static const char beyond[] = "\xF0\xA0\x80\x8B";
    path_in(path, sizeof path, scratch, "beyond.txt");
    CHECK(m428_open(ex, sample, M428_NUL_TERMINATED, NULL) == M428_OK);
    CHECK(m428_s_init(ex) == M428_OK);
    CHECK(m428_s_text(ex, 0, 0, 0, 1, 0, beyond, 4) == M428_OK);
    CHECK(m428_save(ex, path, M428_NUL_TERMINATED, &sr) == M428_OK);
    CHECK(sr.status == M428_SAVE_OK && sr.replaced == 1 && sr.first_replaced == 0x2000B &&
          sr.first_replaced_line == 1);
    CHECK(write_file(path, "keep", 4));
    CHECK(m428_set_refuse_replacement(ex, 1) == M428_OK);
    CHECK(m428_open(ex, sample, M428_NUL_TERMINATED, NULL) == M428_OK);
    CHECK(m428_s_init(ex) == M428_OK);
    CHECK(m428_s_text(ex, 0, 0, 0, 1, 0, beyond, 4) == M428_OK);
    CHECK(m428_save(ex, path, M428_NUL_TERMINATED, &sr) == M428_E_SAVE);
    CHECK(sr.status == M428_SAVE_REFUSED && sr.replaced == 1 && sr.first_replaced == 0x2000B);
    got = read_file(path, &n_got);
    CHECK(got && n_got == 4 && memcmp(got, "keep", 4) == 0);
    free(got);
  }

  m428_destroy(ex);
  free(expected);
}


/* --- changing what is held, in place ------------------------------------------------------ */

/* A drawing with two texts of their own settings: an explicit size 4 x 4 in
 * colour 5 with cc 2 and a font, and one of text type 3. */
#define TEXTS_DRAWING(a_x, b_x)                                                        \
  {"lg1", "ly2", "lc3", "lt1", "0 0 1 0", "cn0 4 4 0 5", "cn$<Mincho>", "cc2",         \
   "ch " a_x " 2 1 0 \"A", "ci 5 5 1", "cn3", "cc0", "ch " b_x " 8 0 1 \"B", NULL}

/* The answer of a handle: hd and every held entity. */
static char *answer_of(m428_exchange *ex, size_t *n) {
  char *buf;
  CHECK(m428_s_init(ex) == M428_OK);
  CHECK(m428_send_mem(ex, "hd", 2) == M428_OK);
  CHECK(m428_s_ent_all(ex, NULL) == M428_OK);
  CHECK(m428_answer_bytes(ex, NULL, 0, n) == M428_E_SMALL);
  buf = (char *)malloc(*n + 1);
  if (buf) CHECK(m428_answer_bytes(ex, buf, *n, NULL) == M428_OK);
  return buf;
}

/* Every text moved 10 to the right through the bulk writer: the answer is
 * the one of the same drawing with the texts 10 further right, each text
 * with its own size, colour, cc and font, in its place in the file. */
static void test_write_in_place(void) {
  static const char *const before[] = TEXTS_DRAWING("1", "7");
  static const char *const after[] = TEXTS_DRAWING("11", "17");
  m428_exchange *moved = m428_create(), *want = m428_create();
  m428_text t[2];
  size_t n_moved = 0, n_want = 0, offs[3];
  char *a, *b, pool[16];
  current_case = "write in place";
  parse_all(moved, before);
  parse_all(want, after);
  CHECK(m428_read_texts(moved, 0, 2, t, sizeof *t) == M428_OK);
  t[0].x1 += 10;
  t[1].x1 += 10;
  CHECK(m428_write_texts(moved, 1, 2, t, sizeof *t) == M428_E_RANGE); /* checked like the readers */
  CHECK(m428_write_texts(moved, 0, 2, t, sizeof *t) == M428_OK);
  CHECK(m428_count(moved, M428_KIND_REMOVED) == 4);
  a = answer_of(moved, &n_moved);
  b = answer_of(want, &n_want);
  CHECK(a && b && n_moved == n_want && memcmp(a, b, n_want) == 0);
  if (a && b && (n_moved != n_want || memcmp(a, b, n_want) != 0)) {
    show_bytes("expected", b, n_want);
    show_bytes("got     ", a, n_moved);
  }
  free(a);
  free(b);

  /* The strings: all or nothing, checked like the texts handed in. */
  offs[0] = 0;
  offs[1] = 3;
  offs[2] = 4;
  memcpy(pool, "\xE5\x9B\xB3" "C", 4);
  CHECK(m428_write_strings(moved, M428_KIND_TEXT, M428_STRING_TEXT, 0, 2, pool, 4, offs) ==
        M428_OK);
  pool[3] = '\xFF';
  CHECK(m428_write_strings(moved, M428_KIND_TEXT, M428_STRING_TEXT, 0, 2, pool, 4, offs) ==
        M428_E_BAD_TEXT);
  offs[1] = 5;
  CHECK(m428_write_strings(moved, M428_KIND_TEXT, M428_STRING_TEXT, 0, 2, pool, 4, offs) ==
        M428_E_ARGUMENT);
  CHECK(m428_write_strings(moved, M428_KIND_LINE, M428_STRING_TEXT, 0, 0, pool, 0, offs) ==
        M428_E_ARGUMENT);
  CHECK(m428_read_strings(moved, M428_KIND_TEXT, M428_STRING_TEXT, 0, 2, pool, sizeof pool, offs,
                          NULL) == M428_OK);
  CHECK(offs[1] == 3 && offs[2] == 4 && memcmp(pool, "\xE5\x9B\xB3" "C", 4) == 0);
  m428_destroy(moved);
  m428_destroy(want);
}

/* --- what the replay did not write --------------------------------------------------------- */
static void test_replay_counts(void) {
  static const char *const drawing[] = {
      "0 0 1 0",                   /* written */
      "ci 0 0 0",                  /* too small to draw */
      "sc 0 0 5 1 0 0 90 1",       /* code 1: not one the host takes */
      "BL 0 0 \"parts",            /* a block */
      "ch 0 0 1 0 \"  ",           /* nothing but blanks */
      NULL};
  m428_exchange *ex = m428_create();
  m428_replay_counts rc = M428_REPLAY_COUNTS_INIT;
  m428_replay_options opts;
  current_case = "replay counts";
  parse_all(ex, drawing);
  CHECK(m428_add_circle(ex, NULL, INFINITY, 0, 1) == M428_OK); /* held; not written */
  CHECK(m428_s_init(ex) == M428_OK);
  CHECK(m428_s_ent_all(ex, NULL) == M428_OK);
  CHECK(m428_get_replay_counts(ex, &rc) == M428_OK);
  CHECK(rc.written == 1 && rc.degenerate == 1 && rc.bad_code == 1 && rc.blocks == 1 &&
        rc.blank_text == 1 && rc.not_finite == 1 && rc.not_held == 0);
  /* m428_s_init starts them afresh; the options come with their size. */
  CHECK(m428_s_init(ex) == M428_OK);
  CHECK(m428_get_replay_counts(ex, &rc) == M428_OK && rc.written == 0 && rc.blocks == 0);
  CHECK(m428_replay_options_init(&opts, sizeof opts) == M428_OK);
  CHECK(opts.lgrp == M428_KEEP && opts.cc == M428_KEEP && opts.solid_rgb == 0);
  CHECK(m428_replay_options_init(&opts, sizeof opts - 4) == M428_E_ARGUMENT);
  opts.size = 0;
  CHECK(m428_s_ent_all(ex, &opts) == M428_E_ARGUMENT);
  rc.size = 8;
  CHECK(m428_get_replay_counts(ex, &rc) == M428_E_ARGUMENT);
  m428_destroy(ex);
}

/* --- regressions, each named after what broke ------------------------------------------------ */

/* first + count - 1 overflowed: m428_read_ipoints(ex, 50, INT32_MAX, buf, sizeof *buf)
 * crashed. No range with an extreme position or count reads or writes. */
static void regression_read_ipoints_first_plus_count_overflows(void) {
  m428_exchange *ex = m428_create();
  m428_ipoint ip[1];
  m428_line line[1];
  m428_ent_no idx[1];
  char pool[8];
  size_t offs[2];
  current_case = "read_ipoints_first_plus_count_overflows";
  CHECK(m428_parse_line(ex, "0 0 1 1", M428_NUL_TERMINATED) == M428_OK);
  CHECK(m428_read_lines(ex, 0, 1, line, sizeof *line) == M428_OK);
  CHECK(m428_read_ipoints(ex, 50, INT32_MAX, ip, sizeof *ip) == M428_E_RANGE);
  CHECK(m428_read_ipoints(ex, INT32_MAX, 1, ip, sizeof *ip) == M428_E_RANGE);
  CHECK(m428_read_ipoints(ex, INT32_MIN, 2, ip, sizeof *ip) == M428_E_RANGE);
  CHECK(m428_read_lines(ex, 1, INT32_MAX, line, sizeof *line) == M428_E_RANGE);
  CHECK(m428_read_lines(ex, INT32_MAX, INT32_MAX, line, sizeof *line) == M428_E_RANGE);
  CHECK(m428_read_index(ex, 1, INT32_MAX, idx, sizeof *idx) == M428_E_RANGE);
  CHECK(m428_write_lines(ex, 1, INT32_MAX, line, sizeof *line) == M428_E_RANGE);
  CHECK(m428_read_strings(ex, M428_KIND_TEXT, M428_STRING_TEXT, 0, INT32_MAX, pool, sizeof pool,
                          offs, NULL) == M428_E_RANGE);
  CHECK(m428_append_lines(ex, line, INT32_MAX, sizeof *line) == M428_E_RANGE);
  CHECK(m428_count(ex, M428_KIND_LINE) == 1 && m428_count(ex, M428_KIND_REMOVED) == 1);
  m428_destroy(ex);
}

/* After a streamed save the output buffer still held the last partial
 * batch, and a following m428_save wrote those lines alone, without "hd".
 * The buffer is empty; a save right after writes nothing (a "hq" would
 * replace the streamed answer) and says so. */
static void regression_streamed_save_leaves_no_partial_batch(const char *scratch) {
  char path[1024];
  char *got;
  size_t n = 0;
  int i;
  m428_exchange *ex = m428_create();
  m428_save_result sr = M428_SAVE_RESULT_INIT;
  current_case = "streamed_save_leaves_no_partial_batch";
  for (i = 0; i < 1500; ++i) CHECK(m428_add_line(ex, NULL, 0, i, 1, i) == M428_OK);
  CHECK(m428_s_init(ex) == M428_OK);
  CHECK(m428_send_mem(ex, "hd", 2) == M428_OK);
  path_in(path, sizeof path, scratch, "streamed.txt");
  CHECK(m428_s_ent_all_save(ex, path, M428_NUL_TERMINATED, NULL, &sr) == M428_OK);
  CHECK(m428_answer_lines(ex) == 0);
  check_answer(ex, "hq\r\n", 4);
  path_in(path, sizeof path, scratch, "again.txt");
  CHECK(m428_save(ex, path, M428_NUL_TERMINATED, &sr) == M428_OK);
  CHECK(sr.warnings == M428_WARN_AFTER_STREAMED_SAVE);
  got = read_file(path, &n);
  CHECK(!got); /* nothing was written */
  free(got);
  /* The same after the tool's whole answer. */
  CHECK(m428_s_init(ex) == M428_OK);
  path_in(path, sizeof path, scratch, "solids.txt");
  CHECK(m428_save_lines_to_solids(ex, path, M428_NUL_TERMINATED, &sr) == M428_OK);
  CHECK(m428_answer_lines(ex) == 0);
  m428_destroy(ex);
}

/* m428_open(ex, NULL, 0, &lr) returned M428_E_ARGUMENT while lr.status said
 * the load was fine: every failing call fills the result it was given. */
static void regression_failed_call_fills_its_result(void) {
  m428_exchange *ex = m428_create();
  m428_load_result lr = M428_LOAD_RESULT_INIT;
  m428_save_result sr = M428_SAVE_RESULT_INIT;
  m428_replay_options opts = M428_REPLAY_OPTIONS_INIT;
  current_case = "failed_call_fills_its_result";
  CHECK(m428_open(ex, NULL, 0, &lr) == M428_E_ARGUMENT);
  CHECK(lr.status == M428_LOAD_NOT_TRIED && lr.reason[0] != '\0');
  lr.status = M428_LOAD_OK;
  CHECK(m428_open(NULL, "x", 1, &lr) == M428_E_HANDLE);
  CHECK(lr.status == M428_LOAD_NOT_TRIED && lr.reason[0] != '\0');
  CHECK(m428_save(ex, NULL, 0, &sr) == M428_E_ARGUMENT);
  CHECK(sr.status == M428_SAVE_NOT_TRIED && sr.reason[0] != '\0');
  sr.status = M428_SAVE_OK;
  CHECK(m428_save_lines_to_solids(NULL, "x", 1, &sr) == M428_E_HANDLE);
  CHECK(sr.status == M428_SAVE_NOT_TRIED);
  sr.status = M428_SAVE_OK;
  opts.size = 1;
  CHECK(m428_s_ent_all_save(ex, "x", 1, &opts, &sr) == M428_E_ARGUMENT);
  CHECK(sr.status == M428_SAVE_NOT_TRIED && sr.reason[0] != '\0');
  /* A result of a size the library does not know is refused untouched. */
  lr.size = 0;
  lr.reason[0] = 'z';
  CHECK(m428_open(ex, "x", 1, &lr) == M428_E_ARGUMENT && lr.reason[0] == 'z');
  m428_destroy(ex);
}

/* A line given curve number 2^31 - 1 through the interface made the curve
 * replay step through every number below it, seconds of work (found by
 * fuzzing the interface). The run is written as any other. */
static void regression_s_ent_allp_walked_every_curve_number(void) {
  static const char want[] = "lg0\r\nly0\r\nlc1\r\nlt1\r\npl\r\n0 0 1 1\r\n#\r\n";
  m428_exchange *ex = m428_create();
  m428_line line;
  current_case = "s_ent_allp_walked_every_curve_number";
  memset(&line, 0, sizeof line);
  line.att.col = 1;
  line.att.ltp = 1;
  line.crv_no = INT32_MAX;
  line.x2 = line.y2 = 1;
  CHECK(m428_append_lines(ex, &line, 1, sizeof line) == M428_OK);
  CHECK(m428_s_init(ex) == M428_OK);
  CHECK(m428_s_ent_allp(ex, NULL) == M428_OK);
  check_answer(ex, want, sizeof want - 1);
  m428_destroy(ex);
}

/* M428_E_ABANDONED told of a replay abandoned with Escape, guessed from a
 * shrinking buffer, where the library never asks for the key. */
#ifdef M428_E_ABANDONED
#error "no replay can be abandoned through the C interface: M428_E_ABANDONED must stay gone"
#endif
static void regression_no_abandoned_replay(void) {
  current_case = "no_abandoned_replay";
  CHECK(strcmp(m428_status_text(-8), "unknown status") == 0);
}

/* A number of more digits than a double holds is read in extended
 * precision. Mono lowers the x87 precision control of its process to 53
 * bits, as Windows does for 64-bit processes, and the library read such a
 * number one unit in the last place off in C# and Python there; it now
 * reads it alike whatever its caller set, and leaves the caller's setting
 * as it was. */
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
static uint16_t x87_control(void) {
  uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}
static void set_x87_control(uint16_t cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }

static char *answer_at_precision(uint16_t cw, size_t *n) {
  static const char *const long_numbers[] = {
      "lg0", "ly0", "0 0 81463.794731557655472 -14341.0000000000000000001", "msg",
      "-5674 -14341 -1842.1081 9098.972973", "cs -17083.32 81463.794731557655472 1 0 \"", "#",
      NULL};
  m428_exchange *ex = m428_create();
  const uint16_t before = x87_control();
  char *answer;
  set_x87_control(cw);
  parse_all(ex, long_numbers);
  answer = answer_of(ex, n);
  CHECK(x87_control() == cw); /* the caller's setting, as it was */
  set_x87_control(before);
  m428_destroy(ex);
  return answer;
}

static void regression_numbers_read_alike_at_53_bit_x87_precision(void) {
  size_t n64 = 0, n53 = 0;
  char *at64, *at53;
  current_case = "numbers_read_alike_at_53_bit_x87_precision";
  at64 = answer_at_precision(0x037F, &n64);
  at53 = answer_at_precision(0x027F, &n53);
  CHECK(at64 != NULL && at53 != NULL && n64 == n53 && memcmp(at64, at53, n64) == 0);
  if (at64 && at53 && (n64 != n53 || memcmp(at64, at53, n64) != 0)) {
    show_bytes("64-bit precision", at64, n64);
    show_bytes("53-bit precision", at53, n53);
  }
  free(at64);
  free(at53);
}
#else
static void regression_numbers_read_alike_at_53_bit_x87_precision(void) {}
#endif

int main(int argc, char **argv) {
  size_t i;
  if (argc != 4) {
    fprintf(stderr, "usage: capi_test SAMPLE EXPECTED SCRATCH\n");
    return 2;
  }
  for (i = 0; i < sizeof answer_cases / sizeof answer_cases[0]; ++i) {
    m428_exchange *ex = m428_create();
    current_case = answer_cases[i].name;
    CHECK(ex != NULL);
    if (!ex) continue;
    answer_cases[i].run(ex);
    check_answer(ex, answer_cases[i].answer, answer_cases[i].answer_len);
    m428_destroy(ex);
  }
  test_bulk_reading();
  test_null_handle();
  test_version();
  test_record_sizes();
  test_files(argv[1], argv[2], argv[3]);
  test_write_in_place();
  test_replay_counts();
  regression_read_ipoints_first_plus_count_overflows();
  regression_streamed_save_leaves_no_partial_batch(argv[3]);
  regression_failed_call_fills_its_result();
  regression_no_abandoned_replay();
  regression_s_ent_allp_walked_every_curve_number();
  regression_numbers_read_alike_at_53_bit_x87_precision();
  printf("%d checks, %d failed\n", checks, failures);
  return failures == 0 ? 0 : 1;
}
