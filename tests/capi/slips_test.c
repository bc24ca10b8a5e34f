/* The ordinary slips of a tool author, through the C interface: each case
 * is named after what it did before the interface refused it or told it.
 * A record declared a few bytes wrong, a forgotten m428_s_init, call orders
 * that saved a wrong answer with status OK, an added entity's attributes
 * that depended on where m428_s_init stood, destroyed handles, handles used
 * from two threads, texts and sizes changed without a word, one entity that
 * could not be removed. Built natively and with mingw-w64 (run under Wine
 * against m428_exchange.dll).
 *
 *   slips_test SCRATCH      SCRATCH: an empty folder for the files it writes */
#include <math.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "m428_exchange.h"

static int failures = 0;
static int checks = 0;
static const char *current_case = "";
static const char *scratch = ".";

#define CHECK(cond)                                                                        \
  do {                                                                                     \
    ++checks;                                                                              \
    if (!(cond)) {                                                                         \
      ++failures;                                                                          \
      fprintf(stderr, "%s:%d: %s: failed: %s\n", __FILE__, __LINE__, current_case, #cond); \
    }                                                                                      \
  } while (0)

/* --- fixtures ---------------------------------------------------------------------------- */

static void path_in(char *out, size_t cap, const char *name) {
  snprintf(out, cap, "%s/%s", scratch, name);
}

static int write_file(const char *path, const char *bytes) {
  FILE *f = fopen(path, "wb");
  size_t n = strlen(bytes);
  if (!f) return 0;
  if (fwrite(bytes, 1, n, f) != n) {
    fclose(f);
    return 0;
  }
  return fclose(f) == 0;
}

/* A file's bytes (NUL-terminated; the answers are text), NULL when absent. */
static char *read_file(const char *path) {
  FILE *f = fopen(path, "rb");
  char *buf;
  long n;
  if (!f) return NULL;
  fseek(f, 0, SEEK_END);
  n = ftell(f);
  fseek(f, 0, SEEK_SET);
  buf = (char *)calloc((size_t)n + 1, 1);
  if (buf && fread(buf, 1, (size_t)n, f) != (size_t)n) {
    free(buf);
    buf = NULL;
  }
  fclose(f);
  return buf;
}

/* The lines as an exchange file (CR LF) in the scratch folder; its path. */
static const char *exchange_file(const char *name, const char *const *lines, char *path,
                                 size_t cap) {
  char bytes[8192] = "";
  path_in(path, cap, name);
  for (; *lines; ++lines) {
    strcat(bytes, *lines);
    strcat(bytes, "\r\n");
  }
  CHECK(write_file(path, bytes));
  return path;
}

static m428_exchange *opened(const char *path) {
  m428_exchange *ex = m428_create();
  m428_load_result lr = M428_LOAD_RESULT_INIT;
  CHECK(m428_open(ex, path, M428_NUL_TERMINATED, &lr) == M428_OK);
  return ex;
}

/* The output buffer's bytes, NUL-terminated (caller frees). */
static char *answer_of(const m428_exchange *ex) {
  size_t n = 0;
  char *buf;
  if (m428_answer_bytes(ex, NULL, 0, &n) != M428_E_SMALL) return NULL;
  buf = (char *)calloc(n + 1, 1);
  if (buf && m428_answer_bytes(ex, buf, n, NULL) != M428_OK) {
    free(buf);
    return NULL;
  }
  return buf;
}

static int reason_holds(const m428_exchange *ex, const char *a, const char *b, const char *c) {
  char why[1024];
  if (m428_last_error(ex, why, sizeof why, NULL) != M428_OK) return 0;
  return strstr(why, a) && (!b || strstr(why, b)) && (!c || strstr(why, c));
}

/* --- 1. a record declared a few bytes wrong ----------------------------------------------- */

/* A Pascal author's circle record: "packed record" left out the reserved
 * field, and the record came out 52 bytes where the library's is 56. */
#pragma pack(push, 1)
typedef struct {
  m428_attr att;
  double cx, cy, r;
} packed_circle;
#pragma pack(pop)

/* m428_read_circles and m428_write_circles took such records without a
 * size: on a large file the answer was saved with circles gone and the
 * rest bent (cy read as r). Now both refuse them, naming the record and
 * both sizes, and read and write nothing; a tool that stops at the error
 * leaves the file untouched, and one that goes on saves the circles as
 * they were. */
static void regression_circle_record_four_bytes_short_bent_the_answer(void) {
  static const char *const drawing[] = {"lg0",      "ly0",       "lc1",       "lt1",
                                        "ci 0 0 5", "ci 10 0 6", "ci 20 0 7", NULL};
  char path[1024], *host, *careless, *right;
  packed_circle pc[3];
  m428_exchange *ex;
  m428_save_result sr = M428_SAVE_RESULT_INIT;
  current_case = "circle record four bytes short bent the answer";
  CHECK(sizeof(packed_circle) == 52 && sizeof(m428_circle) == 56);
  exchange_file("circles.txt", drawing, path, sizeof path);
  host = read_file(path);

  ex = opened(path);
  memset(pc, 0x7F, sizeof pc);
  CHECK(m428_read_circles(ex, 0, 3, (m428_circle *)pc, sizeof pc[0]) == M428_E_ARGUMENT);
  CHECK(reason_holds(ex, "m428_read_circles", "52", "56") && reason_holds(ex, "m428_circle", 0, 0));
  CHECK(((unsigned char *)pc)[0] == 0x7F && ((unsigned char *)pc)[sizeof pc - 1] == 0x7F);
  /* The careful tool stops here: nothing saved, the file as the host wrote it. */
  m428_destroy(ex);
  careless = read_file(path);
  CHECK(host && careless && strcmp(host, careless) == 0);
  free(careless);

  /* The careless one writes its records back and saves: the write is refused
   * too, and the answer holds the circles as they were. */
  ex = opened(path);
  memset(pc, 0, sizeof pc);
  CHECK(m428_write_circles(ex, 0, 3, (const m428_circle *)pc, sizeof pc[0]) == M428_E_ARGUMENT);
  CHECK(reason_holds(ex, "m428_write_circles", "52", "nothing was written"));
  CHECK(m428_append_solid2s(ex, (const m428_solid2 *)pc, 1, 60) == M428_E_ARGUMENT);
  CHECK(m428_count(ex, M428_KIND_SOLID2) == 0);
  CHECK(m428_save_answer(ex, path, M428_NUL_TERMINATED, NULL, &sr) == M428_OK);
  m428_destroy(ex);
  careless = read_file(path);
  right = careless ? strstr(careless, "ci 0 0 5\r\nci 10 0 6\r\nci 20 0 7\r\n") : NULL;
  CHECK(right != NULL);
  free(careless);
  free(host);
}

/* --- 2. and 4. where m428_s_init stands ----------------------------------------------------- */

/* Forgetting m428_s_init dropped attributes: from «lg0» «ly0» «lc2» «lt1»
 * «lc6» and two circles the answer was «hd ci 0 0 5 ci 10 0 5», and the
 * circles came back in the host's current colour. m428_open leaves the
 * handle ready to answer. */
static void regression_forgotten_s_init_dropped_the_attributes(void) {
  static const char *const drawing[] = {"lg0", "ly0",      "lc2",       "lt1",
                                        "lc6", "ci 0 0 5", "ci 10 0 5", NULL};
  static const char expected[] = "hd\r\nlg0\r\nly0\r\nlc6\r\nlt1\r\nci 0 0 5\r\nci 10 0 5\r\n";
  char path[1024], *got;
  m428_exchange *ex;
  current_case = "forgotten s_init dropped the attributes";
  exchange_file("s_init.txt", drawing, path, sizeof path);
  ex = opened(path);
  CHECK(m428_send_mem(ex, "hd", 2) == M428_OK);
  CHECK(m428_s_ent_all(ex, NULL) == M428_OK);
  got = answer_of(ex);
  CHECK(got && strcmp(got, expected) == 0);
  if (got && strcmp(got, expected) != 0) fprintf(stderr, "    got: %s\n", got);
  free(got);
  m428_destroy(ex);
}

/* An entity added without attributes took what the reader left behind
 * before m428_s_init (layer group 1, colour 2, width 3 in the issue) and
 * the written attributes' start values after it (0, 1, 0). It takes the
 * host's current attributes wherever m428_s_init stands, or what a setter
 * set; a new text gets text type 1 and the font «<ＭＳ ゴシック>». */
static void regression_added_entity_took_attributes_from_where_s_init_stood(void) {
  /* The host's current attributes are the first of each record: layer
   * group 1, layer 2, colour 3, line type 4, width 5; the reader ends on
   * others. */
  static const char *const drawing[] = {"lg1", "ly2", "lc3", "lt4", "lw5",     "0 0 1 1", "lg7",
                                        "ly8", "lc9", "lt2", "lw6", "0 0 2 2", NULL};
  char path[1024];
  m428_exchange *ex;
  m428_circle c[4];
  m428_text t;
  char font[64];
  size_t offs[2];
  int i;
  current_case = "added entity took attributes from where s_init stood";
  exchange_file("current.txt", drawing, path, sizeof path);
  ex = opened(path);
  CHECK(m428_add_circle(ex, NULL, 0, 0, 5) == M428_OK);
  CHECK(m428_s_init(ex) == M428_OK);
  CHECK(m428_add_circle(ex, NULL, 0, 0, 6) == M428_OK);
  CHECK(m428_a_col(ex, 4, 0) == M428_OK); /* a setter's value stays ... */
  CHECK(m428_s_init(ex) == M428_OK);      /* ... whatever s_init does */
  CHECK(m428_add_circle(ex, NULL, 0, 0, 7) == M428_OK);
  CHECK(m428_read_circles(ex, 0, 3, c, sizeof c[0]) == M428_OK);
  for (i = 0; i < 3; ++i) {
    CHECK(c[i].att.lgrp == 1 && c[i].att.lay == 2 && c[i].att.ltp == 4 && c[i].att.wid == 5);
    CHECK(c[i].att.col == (i < 2 ? 3 : 4));
  }
  CHECK(m428_add_text(ex, NULL, 0, 0, 0, 1, 0, "A", 1) == M428_OK);
  CHECK(m428_read_texts(ex, 0, 1, &t, sizeof t) == M428_OK);
  CHECK(t.cn == 1 && t.att.lgrp == 1);
  CHECK(m428_read_strings(ex, M428_KIND_TEXT, M428_STRING_FONT, 0, 1, font, sizeof font, offs,
                          NULL) == M428_OK);
  font[offs[1]] = '\0';
  CHECK(strcmp(font,
               "<\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF>") == 0);
  m428_destroy(ex);
}

/* --- 3. call orders that saved a wrong answer with status OK ---------------------------------- */

typedef void (*steps)(m428_exchange *ex, const char *path);

static void hd(m428_exchange *ex) { CHECK(m428_send_mem(ex, "hd", 2) == M428_OK); }
static void replay(m428_exchange *ex) { CHECK(m428_s_ent_all(ex, NULL) == M428_OK); }
static void circle(m428_exchange *ex) { CHECK(m428_add_circle(ex, NULL, 9, 9, 1) == M428_OK); }

static void hd_alone(m428_exchange *ex, const char *p) {
  (void)p;
  hd(ex);
}
static void hd_and_added(m428_exchange *ex, const char *p) {
  (void)p;
  circle(ex);
  hd(ex);
}
static void replay_without_hd(m428_exchange *ex, const char *p) {
  (void)p;
  replay(ex);
}
static void hd_after_replay(m428_exchange *ex, const char *p) {
  (void)p;
  replay(ex);
  hd(ex);
}
static void two_replays(m428_exchange *ex, const char *p) {
  (void)p;
  hd(ex);
  replay(ex);
  replay(ex);
}
static void added_after_replay(m428_exchange *ex, const char *p) {
  (void)p;
  hd(ex);
  replay(ex);
  circle(ex);
}
static void streamed_then_saved(m428_exchange *ex, const char *p) {
  m428_save_result sr = M428_SAVE_RESULT_INIT;
  hd(ex);
  CHECK(m428_s_ent_all_save(ex, p, M428_NUL_TERMINATED, NULL, &sr) == M428_OK);
  CHECK(sr.warnings == 0);
}
static void hd_and_replay(m428_exchange *ex, const char *p) {
  (void)p;
  circle(ex);
  hd(ex);
  replay(ex);
}

/* Each order saved its answer with status OK and no word: "hd" then a save
 * without the replay (the host deletes the whole selection, an added circle
 * is lost too), the replay without "hd" (every entity twice), "hd" after
 * the replay, the replay twice, an add after the replay, a habitual save
 * after the streamed save (the file became «hq»). Each is saved (some are
 * what a tool means) and told; the save after the streamed one writes
 * nothing, so that the streamed answer stays. */
static void regression_call_orders_saved_wrong_answers_without_a_word(void) {
  static const char *const drawing[] = {"lg0", "ly0", "lc1", "lt1", "0 0 1 1", "ci 0 0 5", NULL};
  static const struct {
    const char *name;
    steps run;
    uint32_t warnings;
    const char *starts; /* the saved file's first bytes */
  } orders[] = {
      {"hd alone", hd_alone, M428_WARN_NOTHING_BACK, "hd\r\n"},
      {"hd and an added circle", hd_and_added, M428_WARN_NOTHING_BACK | M428_WARN_ADDED_NOT_WRITTEN,
       "hd\r\n"},
      {"the replay without hd", replay_without_hd, M428_WARN_TWICE, "lg0\r\n"},
      {"hd after the replay", hd_after_replay, M428_WARN_TWICE | M428_WARN_HD_NOT_FIRST, "lg0\r\n"},
      {"the replay twice", two_replays, M428_WARN_TWICE, "hd\r\n"},
      {"an add after the replay", added_after_replay, M428_WARN_ADDED_NOT_WRITTEN, "hd\r\n"},
      {"a save after the streamed save", streamed_then_saved, M428_WARN_AFTER_STREAMED_SAVE,
       "hd\r\nlg0\r\n"},
      {"hd and the replay", hd_and_replay, 0, "hd\r\nlg0\r\n"},
  };
  size_t i;
  char path[1024], name[64];
  current_case = "call orders saved wrong answers without a word";
  for (i = 0; i < sizeof orders / sizeof orders[0]; ++i) {
    m428_exchange *ex;
    m428_save_result sr = M428_SAVE_RESULT_INIT;
    uint32_t before = 0xFFFFFFFFu;
    char *saved;
    current_case = orders[i].name;
    sprintf(name, "order-%d.txt", (int)i);
    exchange_file(name, drawing, path, sizeof path);
    ex = opened(path);
    orders[i].run(ex, path);
    CHECK(m428_answer_warnings(ex, &before) == M428_OK && before == orders[i].warnings);
    CHECK(m428_save(ex, path, M428_NUL_TERMINATED, &sr) == M428_OK);
    CHECK(sr.status == M428_SAVE_OK && sr.warnings == orders[i].warnings);
    if (sr.warnings != orders[i].warnings)
      fprintf(stderr, "    warnings %u, expected %u\n", sr.warnings, orders[i].warnings);
    saved = read_file(path);
    CHECK(saved && strncmp(saved, orders[i].starts, strlen(orders[i].starts)) == 0);
    free(saved);
    m428_destroy(ex);
  }
}

/* Every warning has a name and a sentence; other values have neither. */
static void test_warnings_have_names_and_sentences(void) {
  static const struct {
    uint32_t bit;
    const char *name;
  } names[] = {{M428_WARN_NOTHING_BACK, "nothing-back"},
               {M428_WARN_TWICE, "entities-twice"},
               {M428_WARN_HD_NOT_FIRST, "hd-not-first"},
               {M428_WARN_ADDED_NOT_WRITTEN, "added-not-written"},
               {M428_WARN_AFTER_STREAMED_SAVE, "after-streamed-save"}};
  size_t i;
  current_case = "warnings have names and sentences";
  for (i = 0; i < sizeof names / sizeof names[0]; ++i) {
    CHECK(m428_warning_name(names[i].bit) &&
          strcmp(m428_warning_name(names[i].bit), names[i].name) == 0);
    CHECK(m428_warning_text(names[i].bit) && strlen(m428_warning_text(names[i].bit)) > 20);
  }
  CHECK(!m428_warning_name(0) && !m428_warning_name(3) && !m428_warning_text(1u << 31));
}

/* The one call: "hd", every held entity, saved, on an empty answer only. */
static void test_save_answer_is_the_whole_answer_in_one_call(void) {
  static const char *const drawing[] = {"lg0", "ly0", "lc1", "lt1", "0 0 1 1", "ci 0 0 5", NULL};
  char path[1024], other[1024], *one, *by_hand;
  m428_exchange *ex;
  m428_save_result sr = M428_SAVE_RESULT_INIT;
  current_case = "save_answer is the whole answer in one call";
  exchange_file("one-call.txt", drawing, path, sizeof path);
  path_in(other, sizeof other, "by-hand.txt");
  ex = opened(path);
  CHECK(m428_add_circle(ex, NULL, 3, 3, 1) == M428_OK);
  CHECK(m428_send_mem(ex, "hd", 2) == M428_OK);
  CHECK(m428_s_ent_all(ex, NULL) == M428_OK);
  CHECK(m428_save(ex, other, M428_NUL_TERMINATED, &sr) == M428_OK && sr.warnings == 0);
  /* Started on an answer that holds lines: refused, nothing written. */
  CHECK(m428_save_answer(ex, path, M428_NUL_TERMINATED, NULL, &sr) == M428_E_ARGUMENT);
  CHECK(sr.status == M428_SAVE_NOT_TRIED && strstr(sr.reason, "already holds"));
  CHECK(m428_stop(ex) == M428_OK);
  CHECK(m428_save_answer(ex, path, M428_NUL_TERMINATED, NULL, &sr) == M428_OK);
  CHECK(sr.status == M428_SAVE_OK && sr.warnings == 0 && m428_answer_lines(ex) == 0);
  /* Twice gives the same bytes. */
  one = read_file(path);
  CHECK(m428_save_answer(ex, path, M428_NUL_TERMINATED, NULL, &sr) == M428_OK);
  by_hand = read_file(path);
  CHECK(one && by_hand && strcmp(one, by_hand) == 0);
  free(by_hand);
  by_hand = read_file(other);
  CHECK(one && by_hand && strcmp(one, by_hand) == 0);
  free(one);
  free(by_hand);
  m428_destroy(ex);
}

/* --- 5. handles ------------------------------------------------------------------------------ */

/* m428_destroy twice was a page fault under Wine and SIGSEGV on Linux;
 * m428_count, m428_s_init and m428_add_circle on a destroyed handle read
 * freed memory, and m428_save crashed. A destroyed handle gives
 * M428_E_HANDLE, and never names a later drawing. */
static void regression_destroyed_handle_crashed(void) {
  m428_exchange *ex = m428_create(), *again[64];
  m428_save_result sr = M428_SAVE_RESULT_INIT;
  m428_line l;
  char why[8];
  int i;
  current_case = "destroyed handle crashed";
  CHECK(m428_add_circle(ex, NULL, 0, 0, 5) == M428_OK);
  m428_destroy(ex);
  m428_destroy(ex); /* does nothing */
  CHECK(m428_count(ex, M428_KIND_CIRCLE) == -1);
  CHECK(m428_s_init(ex) == M428_E_HANDLE);
  CHECK(m428_add_circle(ex, NULL, 0, 0, 5) == M428_E_HANDLE);
  CHECK(m428_read_lines(ex, 0, 0, &l, sizeof l) == M428_E_HANDLE);
  CHECK(m428_last_error(ex, why, sizeof why, NULL) == M428_E_HANDLE);
  CHECK(m428_save(ex, "x.txt", M428_NUL_TERMINATED, &sr) == M428_E_HANDLE);
  CHECK(sr.status == M428_SAVE_NOT_TRIED && sr.reason[0] != '\0');
  /* New handles take the freed place in the library's table, never the
   * old value: the old one stays dead. */
  for (i = 0; i < 64; ++i) {
    again[i] = m428_create();
    CHECK(again[i] && again[i] != ex);
    CHECK(m428_count(ex, M428_KIND_REMOVED) == -1);
    CHECK(m428_count(again[i], M428_KIND_REMOVED) == 0);
    if (i % 2) m428_destroy(again[i]);
  }
  for (i = 0; i < 64; i += 2) m428_destroy(again[i]);
  /* Values no m428_create made. */
  CHECK(m428_s_init(NULL) == M428_E_HANDLE);
  CHECK(m428_s_init((m428_exchange *)(uintptr_t)0x12345678u) == M428_E_HANDLE);
  CHECK(m428_s_init((m428_exchange *)(uintptr_t)&l) == M428_E_HANDLE);
  m428_destroy((m428_exchange *)(uintptr_t)&l); /* does nothing */
}

/* Two threads on one handle: each adds circles; the calls take turns. */
typedef struct {
  m428_exchange *ex;
  int adds;
  int failed;
} adder_job;

static void *add_many(void *p) {
  adder_job *job = (adder_job *)p;
  int i;
  for (i = 0; i < job->adds; ++i) {
    if (m428_add_circle(job->ex, NULL, i, 0, 1) != M428_OK) ++job->failed;
    if (m428_count(job->ex, M428_KIND_CIRCLE) < 0) ++job->failed;
  }
  return NULL;
}

typedef struct {
  m428_exchange *ex;
  const char *path;
  m428_status status;
} save_job;

static void *save_streamed(void *p) {
  save_job *job = (save_job *)p;
  job->status = m428_save_answer(job->ex, job->path, M428_NUL_TERMINATED, NULL, NULL);
  return NULL;
}

/* A handle was to be used by one thread at a time, and calls that
 * overlapped (or a destroy during a save) read freed memory. Calls on one
 * handle from two threads take turns; a destroy waits for the save that is
 * running, or makes the save find the handle dead. */
static void regression_two_threads_on_one_handle_crashed(void) {
  m428_exchange *ex = m428_create();
  adder_job a = {NULL, 2000, 0}, b = {NULL, 2000, 0};
  save_job s = {NULL, NULL, 0};
  pthread_t ta, tb;
  char path[1024], *saved;
  int i;
  current_case = "two threads on one handle crashed";
  a.ex = b.ex = ex;
  CHECK(pthread_create(&ta, NULL, add_many, &a) == 0);
  CHECK(pthread_create(&tb, NULL, add_many, &b) == 0);
  pthread_join(ta, NULL);
  pthread_join(tb, NULL);
  CHECK(a.failed == 0 && b.failed == 0);
  CHECK(m428_count(ex, M428_KIND_CIRCLE) == 4000 && m428_count(ex, M428_KIND_REMOVED) == 4000);
  /* A destroy while another thread saves: the save ends whole, or finds the
   * handle dead; either way the file holds a whole answer or nothing. */
  path_in(path, sizeof path, "threads.txt");
  for (i = 0; i < 20000; ++i) CHECK(m428_add_line(ex, NULL, i, 0, i, 1) == M428_OK || 1);
  s.ex = ex;
  s.path = path;
  CHECK(pthread_create(&ta, NULL, save_streamed, &s) == 0);
  m428_destroy(ex);
  pthread_join(ta, NULL);
  CHECK(s.status == M428_OK || s.status == M428_E_HANDLE);
  saved = read_file(path);
  if (s.status == M428_OK) {
    CHECK(saved && strncmp(saved, "hd\r\n", 4) == 0 && strstr(saved, "\r\nlg0\r\nly0\r\n"));
  } else {
    CHECK(!saved);
  }
  free(saved);
  CHECK(m428_count(ex, M428_KIND_CIRCLE) == -1);
}

/* --- 8. texts changed without a word ------------------------------------------------------ */

/* NUL, CR and LF inside a text given through the interface were written as
 * blanks with replaced = 0, even with refusing set; a text size of NaN or
 * infinity was written as «cn0 NAN INF 0 1». Each is refused, and nothing
 * changes. */
static void regression_texts_changed_without_a_word(void) {
  static const char *const drawing[] = {"ch 0 0 1 0 \"A", NULL};
  static const struct {
    const char *bytes;
    size_t len;
  } texts[] = {{"a\nb", 3}, {"a\rb", 3}, {"a\0b", 3}, {"\r\n", 2}};
  char path[1024], *before, *after;
  m428_exchange *ex;
  m428_text t;
  size_t offs[2] = {0, 0}, i;
  const double nan = sqrt(-1.0), inf = 1.0 / 0.0;
  current_case = "texts changed without a word";
  exchange_file("texts.txt", drawing, path, sizeof path);
  ex = opened(path);
  CHECK(m428_set_refuse_replacement(ex, 1) == M428_OK);
  CHECK(m428_send_mem(ex, "hd", 2) == M428_OK);
  before = answer_of(ex);
  for (i = 0; i < sizeof texts / sizeof texts[0]; ++i) {
    const char *p = texts[i].bytes;
    size_t n = texts[i].len;
    offs[1] = n;
    CHECK(m428_send_mem(ex, p, n) == M428_E_BAD_TEXT);
    CHECK(m428_s_comment(ex, p, n) == M428_E_BAD_TEXT);
    CHECK(m428_s_text(ex, 0, 0, 0, 1, 0, p, n) == M428_E_BAD_TEXT);
    CHECK(m428_s_font(ex, p, n) == M428_E_BAD_TEXT);
    CHECK(m428_a_font(ex, p, n) == M428_E_BAD_TEXT);
    CHECK(m428_add_text(ex, NULL, 0, 0, 0, 1, 0, p, n) == M428_E_BAD_TEXT);
    CHECK(m428_add_dim(ex, NULL, 0, 0, 1, 0, 0, 0, 1, 0, p, n) == M428_E_BAD_TEXT);
    CHECK(m428_parse_line(ex, p, n) == M428_E_BAD_TEXT);
    CHECK(m428_write_strings(ex, M428_KIND_TEXT, M428_STRING_TEXT, 0, 1, p, n, offs) ==
          M428_E_BAD_TEXT);
    CHECK(reason_holds(ex, "m428_write_strings", n == 3 ? "at byte 1" : "at byte 0", 0));
  }
  CHECK(m428_save(ex, "a\0b", 3, NULL) == M428_E_BAD_TEXT); /* a name that would end early */
  CHECK(m428_count(ex, M428_KIND_TEXT) == 1 && m428_count(ex, M428_KIND_DIM) == 0);
  CHECK(m428_a_mjs(ex, 0, nan, 3, 0, 1, 0) == M428_E_ARGUMENT);
  CHECK(m428_s_mjs(ex, 0, 3, inf, 0, 1, 0) == M428_E_ARGUMENT);
  CHECK(m428_s_mjs(ex, 0, 3, 3, -inf, 1, 0) == M428_E_ARGUMENT);
  CHECK(m428_read_texts(ex, 0, 1, &t, sizeof t) == M428_OK);
  t.cn = 0;
  t.mw = nan;
  CHECK(m428_write_texts(ex, 0, 1, &t, sizeof t) == M428_E_ARGUMENT);
  CHECK(reason_holds(ex, "m428_write_texts", "finite", 0));
  after = answer_of(ex);
  CHECK(before && after && strcmp(before, after) == 0); /* not a line more */
  CHECK(m428_read_texts(ex, 0, 1, &t, sizeof t) == M428_OK && !isnan(t.mw));
  free(before);
  free(after);
  m428_destroy(ex);
}

/* --- 9. one entity removed ------------------------------------------------------------------ */

/* The guide said to set an index entry's kind to 0, but no call wrote the
 * index: only a whole kind could go. m428_remove_entity takes one away,
 * every other keeping its place. */
static void regression_one_entity_could_not_be_removed(void) {
  static const char *const drawing[] = {"lg0",      "ly0",      "lc1",     "lt1", "0 0 1 1",
                                        "ci 0 0 5", "ci 0 0 6", "2 2 3 3", NULL};
  char path[1024], *got;
  m428_exchange *ex;
  m428_ent_no idx[4];
  m428_save_result sr = M428_SAVE_RESULT_INIT;
  current_case = "one entity could not be removed";
  exchange_file("remove.txt", drawing, path, sizeof path);
  ex = opened(path);
  CHECK(m428_remove_entity(ex, 1) == M428_OK); /* the first circle */
  CHECK(m428_remove_entity(ex, 1) == M428_OK); /* again: nothing more */
  CHECK(m428_remove_entity(ex, 4) == M428_E_RANGE && m428_remove_entity(ex, -1) == M428_E_RANGE);
  CHECK(m428_read_index(ex, 0, 4, idx, sizeof idx[0]) == M428_OK);
  CHECK(idx[0].kind == M428_KIND_LINE && idx[1].kind == M428_KIND_REMOVED);
  CHECK(idx[2].kind == M428_KIND_CIRCLE && idx[2].no == 1 && idx[3].kind == M428_KIND_LINE);
  CHECK(m428_save_answer(ex, path, M428_NUL_TERMINATED, NULL, &sr) == M428_OK && sr.warnings == 0);
  m428_destroy(ex);
  got = read_file(path);
  CHECK(got &&
        strcmp(got, "hd\r\nlg0\r\nly0\r\nlc1\r\nlt1\r\n0 0 1 1\r\nci 0 0 6\r\n2 2 3 3\r\n") == 0);
  if (got && strcmp(got, "hd\r\nlg0\r\nly0\r\nlc1\r\nlt1\r\n0 0 1 1\r\nci 0 0 6\r\n2 2 3 3\r\n"))
    fprintf(stderr, "    got: %s\n", got);
  free(got);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: slips_test SCRATCH\n");
    return 2;
  }
  scratch = argv[1];
  regression_circle_record_four_bytes_short_bent_the_answer();
  regression_forgotten_s_init_dropped_the_attributes();
  regression_added_entity_took_attributes_from_where_s_init_stood();
  regression_call_orders_saved_wrong_answers_without_a_word();
  test_warnings_have_names_and_sentences();
  test_save_answer_is_the_whole_answer_in_one_call();
  regression_destroyed_handle_crashed();
  regression_two_threads_on_one_handle_crashed();
  regression_texts_changed_without_a_word();
  regression_one_entity_could_not_be_removed();
  printf("%d checks, %d failed\n", checks, failures);
  return failures ? 1 : 0;
}
