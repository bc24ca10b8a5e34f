// line2solid: the line-to-solid conversion without a window, for scripts,
// batch work and tests. It does exactly what the window tool does when the
// user confirms with OK: "hd", every held line turned into a two-point solid,
// every held entity written back, the answer saved over the exchange file.
// FILE "-" reads the exchange file from standard input and writes the answer
// to standard output, so that the converter works in a pipe. With --view it
// then draws its own conversion, as m428-view draws a selection and its
// answer. The program's entry points are in main.cpp.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Line2Solid.h"
#include "exchange/JwwGaibu.h"
#include "platform/Platform.h"
#include "tool/Texts.h"
#include "util/MyFunc.h"
#include "view/View.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#ifndef M428_VERSION
#define M428_VERSION "unknown"
#endif

namespace {

constexpr int kExitConverted = 0;
constexpr int kExitNoLines = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitSaveFailed = 3;
constexpr int kExitPictureFailed = 4;

constexpr const char* kUsage =
    "Usage: line2solid [-v] [-o OUT] [--view PICTURE] [FILE]\n"
    "Turns every line of the exchange file FILE into a two-point line solid and\n"
    "writes the answer for the host over FILE, or to OUT.\n"
    "FILE defaults to JWC_TEMP.TXT in the current folder; - reads the exchange\n"
    "file from standard input and writes the answer to standard output (or to\n"
    "OUT). The answer keeps the input's encoding: UTF-8 with its byte-order mark\n"
    "when FILE had one, otherwise CP932.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT  write the answer to OUT instead of over FILE\n"
    "                    (- writes it to standard output)\n"
    "      --view PICTURE  once the answer is written, draw the conversion: the\n"
    "                    selection as read and the answer as written, as m428-view\n"
    "                    draws them; SVG for a name ending in .svg, PNG for one\n"
    "                    ending in .png (not in the Windows program)\n"
    "  -v, --verbose     print a summary on standard error: lines read, line\n"
    "                    solids made, entities written, the entities not\n"
    "                    written and why, the time taken; on a terminal, a\n"
    "                    large file's progress too\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  the answer was written\n"
    "  1  FILE holds no line; nothing was written\n"
    "  2  bad arguments, or FILE is missing, unreadable or undecodable;\n"
    "     nothing was written\n"
    "  3  the answer could not be made or saved (no memory, a failed write, a\n"
    "     character its encoding cannot hold); the target keeps its previous bytes\n"
    "  4  the answer was written, but the picture could not be made or saved;\n"
    "     PICTURE keeps its previous bytes\n";

void Err(std::string_view text) {
  std::fwrite("line2solid: ", 1, 12, stderr);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

int BadArgs(std::string_view text) {
  Err(text);
  std::fputs("Try 'line2solid --help' for more information.\n", stderr);
  return kExitBadInput;
}

// The platform's reason as one sentence ending in a full stop.
std::string Sentence(const std::string& reason) {
  std::string s = reason.empty() ? std::string("Unknown error") : reason;
  if (s.back() != '.') s += '.';
  return s;
}

// A sentence that starts a message, with its first word in lower case as the
// program's messages have it ("Cannot save ..." -> "cannot save ..."). Only
// an ordinary word is changed: a capital followed by lower-case letters.
std::string LowerFirstWord(std::string s) {
  if (s.size() >= 2 && s[0] >= 'A' && s[0] <= 'Z' && s[1] >= 'a' && s[1] <= 'z') {
    s[0] = static_cast<char>(s[0] - 'A' + 'a');
  }
  return s;
}

// "-" as FILE or OUT: standard input or standard output.
constexpr std::string_view kStdStream = "-";

struct Args {
  std::string file = "JWC_TEMP.TXT";
  std::string out;  // empty: over file (standard output when file is "-")
  bool haveFile = false;
  bool verbose = false;
  std::string view;  // the picture; empty: none
  m428_view::PictureFormat viewFormat = m428_view::PictureFormat::Svg;
};

// Returns -1 to go on, otherwise the exit status.
// argv holds the arguments in UTF-8, the program's name first.
int ParseArgs(const std::vector<std::string>& argv, Args& args) {
  const size_t argc = argv.size();
  bool options = true;
  for (size_t i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "-h" || a == "--help")) {
      std::fputs(kUsage, stdout);
      return kExitConverted;
    } else if (options && a == "--version") {
      std::fputs("line2solid " M428_VERSION "\n", stdout);
      return kExitConverted;
    } else if (options && (a == "-v" || a == "--verbose")) {
      args.verbose = true;
    } else if (options && (a == "-o" || a == "--output")) {
      if (i + 1 >= argc) return BadArgs("option '" + std::string(a) + "' needs a file name");
      args.out = argv[++i];
      if (args.out.empty()) return BadArgs("the output file name is empty");
    } else if (options && a.starts_with("--output=")) {
      args.out = std::string(a.substr(9));
      if (args.out.empty()) return BadArgs("the output file name is empty");
    } else if (options && a.size() > 2 && a.starts_with("-o")) {
      args.out = std::string(a.substr(2));
    } else if (options && a == "--view") {
      if (i + 1 >= argc) return BadArgs("option '--view' needs a file name");
      args.view = argv[++i];
      if (args.view.empty()) return BadArgs("the picture's file name is empty");
    } else if (options && a.starts_with("--view=")) {
      args.view = std::string(a.substr(7));
      if (args.view.empty()) return BadArgs("the picture's file name is empty");
    } else if (options && a.starts_with("-") && a != kStdStream) {
      return BadArgs("unknown option '" + std::string(a) + "'");
    } else {
      if (args.haveFile) return BadArgs("more than one FILE given ('" + args.file + "', '" +
                                        std::string(a) + "')");
      if (a.empty()) return BadArgs("the file name is empty");
      args.file = std::string(a);
      args.haveFile = true;
    }
  }
  if (!args.view.empty()) {
    if (!m428_view::PictureFormatOf(args.view, args.viewFormat)) {
      return BadArgs("the picture's name '" + args.view + "' must end in .svg or .png");
    }
    std::string why;
    if (args.viewFormat == m428_view::PictureFormat::Png && !m428_view::CanRasterise(&why)) {
      return BadArgs("cannot write PNG pictures: " + why + "; name the picture '...svg'");
    }
  }
  return -1;
}

// --- the summary and the progress line of -v ----------------------------------

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

std::string Fixed3(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

bool StderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

// Inputs from this size on show their progress on a terminal: about a
// tenth of a second's work and more.
constexpr uintmax_t kProgressFromBytes = uintmax_t(4) << 20;

// The progress line: one line on the terminal, rewritten in place and wiped
// before anything else is printed.
class Progress {
 public:
  void Show(const std::string& text) {
    // Appended piece by piece: "literal" + string draws a false -Wrestrict
    // alarm from GCC 12.
    std::string line = "\rline2solid: ";
    line += text;
    const size_t shown = line.size();
    if (line.size() < width_) line.append(width_ - line.size(), ' ');
    width_ = shown;
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    active_ = true;
  }
  void Wipe() {
    if (!active_) return;
    std::string blank(width_ + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    std::fputs(blank.c_str(), stderr);
    std::fflush(stderr);
    active_ = false;
    width_ = 0;
  }

 private:
  size_t width_ = 0;
  bool active_ = false;
};

Progress gProgress;
// The replay asks the Escape probe every 100 entities. A converter has no key
// to watch, so when the progress line is on the probe only counts those
// calls to show how far the answer has got, and always answers "not
// pressed".
int64_t gProbeCalls = 0;
int64_t gProbeTotal = 1;
int gProbeShown = -1;
bool CountingProbe() {
  const int64_t done = std::min(++gProbeCalls * 100, gProbeTotal);
  const int percent = static_cast<int>(done * 100 / gProbeTotal);
  if (percent != gProbeShown) {
    gProbeShown = percent;
    gProgress.Show("writing the answer: " + std::to_string(percent) + "%");
  }
  return false;
}

// "did not write 3 entities: 2 too small to draw, 1 block (...)", or "" when
// every entity was written.
std::string NotWritten(const TJwwReplayCounts& r) {
  struct Reason {
    int32_t n;
    const char* one;
    const char* many;
  };
  const Reason reasons[] = {
      {r.degenerate, "too small to draw", "too small to draw"},
      {r.notFinite, "with a value that is not a finite number",
       "with a value that is not a finite number"},
      {r.badCode, "arc solid whose code the host does not take",
       "arc solids whose code the host does not take"},
      {r.blankText, "text of nothing but blanks", "texts of nothing but blanks"},
      {r.blocks, "block (blocks are not carried back)", "blocks (blocks are not carried back)"},
      {r.notHeld, "index entry pointing at no entity", "index entries pointing at no entity"},
  };
  const int32_t total = r.NotWritten();
  if (total == 0) return std::string();
  std::string s = "did not write " + std::to_string(total) + (total == 1 ? " entity" : " entities");
  const char* sep = ": ";
  for (const Reason& why : reasons) {
    if (why.n == 0) continue;
    s += sep + std::to_string(why.n) + " " + (why.n == 1 ? why.one : why.many);
    sep = ", ";
  }
  return s;
}

// --- reading and writing ----------------------------------------------------------

bool ReadStdin(std::string& bytes, std::string& why) {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  char buf[65536];
  for (;;) {
    const size_t n = std::fread(buf, 1, sizeof buf, stdin);
    bytes.append(buf, n);
    if (bytes.size() > MaxLoadBytes) {
      why = "the input is too large (more than " + std::to_string(MaxLoadBytes) + " bytes).";
      return false;
    }
    if (n < sizeof buf) break;
  }
  if (std::ferror(stdin)) {
    why = "reading it failed.";
    return false;
  }
  return true;
}

// The answer held in the buffer, to standard output: refused as a file's
// save is (jg.LastSave says why), so that nothing reaches standard output
// unless the whole answer does. keep, when given, takes the answer's bytes.
bool WriteAnswerToStdout(TJGdata& jg, std::string& why, std::string* keep) {
  jg.SendMem(u"hd");  // the host drops the entities it handed over
  std::string bytes;
  if (!jg.SaveLinesAsSolidsToBytes(bytes)) return false;
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
      std::fflush(stdout) != 0) {
    why = "writing failed.";
    return false;
  }
  if (keep) *keep = std::move(bytes);
  return true;
}

// The picture of the conversion, once its answer is written: the selection
// as jg read it (the answer was written from its lines, which stay as they
// were read), and the answer from its bytes, as m428-view reads them:
// answer, or the file answerPath when one is given. answered names where the
// answer went. Returns the exit status.
int DrawConversion(const Args& args, TJGdata& jg, const std::string& selName,
                   const std::u16string* answerPath, const std::string& answerName,
                   std::string& answer, const std::string& answered) {
  const std::u16string picture = Utf8ToU16(args.view);
  const std::string done = " The answer was written to " + answered + ".";
  std::string why;
  if (answerPath && !m428_view::ReadWholeFile(*answerPath, answer)) {
    Err("cannot read the answer " + answered + " back to draw it." +
        (FileThere(picture) ? " " + args.view + " keeps its previous bytes." : " No picture was written.") +
        done);
    return kExitPictureFailed;
  }
  m428_view::Answered drawn;
  const m428_view::FileInfo selection{selName, jg.LastLoad.encoding};
  const bool loaded = m428_view::LoadAnswer(jg, selection, jg.Replayed, answer, answerName, drawn, why);
  // The answer's bytes are not needed once read.
  std::string().swap(answer);
  if (!loaded || !m428_view::SavePicture(drawn.input, args.view, args.viewFormat, why)) {
    Err(why + done);
    return kExitPictureFailed;
  }
  return kExitConverted;
}

// How far a run got, for the exit status of a failure that cuts it short:
// until the file is read it is the input's fault (2), afterwards the answer
// could not be made (3); once it is written, the picture could not be (4).
enum class Phase { Reading, Converting, Drawing };

int Run(const Args& args, const std::function<void(ConvertStep)>& step, Phase& phase) {
  const Clock::time_point t0 = Clock::now();
  const bool fromStdin = args.file == kStdStream;
  const std::string inName = fromStdin ? std::string("standard input") : args.file;
  const std::string outArg = args.out.empty() ? args.file : args.out;
  const bool toStdout = outArg == kStdStream;
  const std::string outName = toStdout ? std::string("standard output") : outArg;
  const std::u16string out = Utf8ToU16(outArg);
  if (!args.view.empty()) {
    // The picture never goes over the exchange file or the answer.
    const std::u16string picture = Utf8ToU16(args.view);
    const char* over = !fromStdin && m428_view::SameFile(picture, Utf8ToU16(args.file))
                           ? "the exchange file"
                       : !toStdout && m428_view::SameFile(picture, out) ? "the answer"
                                                                        : nullptr;
    if (over) {
      Err("the picture " + args.view + " would go over " + over + ". Nothing was written.");
      return kExitBadInput;
    }
  }

  // Left to the system at exit (KeepUntilExit), whatever the outcome.
  auto held = std::make_unique<TJGdata>();
  TJGdata& jg = *held;
  struct Keep {
    std::unique_ptr<TJGdata>& held;
    ~Keep() { KeepUntilExit(std::move(held)); }
  } keep{held};
  // The answer is all that is made of the lines, unless the conversion is
  // drawn (the picture shows the lines as read).
  if (args.view.empty()) jg.HoldLinesAsSolidsOnly();
  uintmax_t inBytes = 0;
  // The progress line: asked for, a large input, a terminal to show it on.
  const auto progress = [&] {
    return args.verbose && inBytes >= kProgressFromBytes && StderrIsTerminal();
  };
  if (fromStdin) {
    std::string bytes, why;
    if (!ReadStdin(bytes, why)) {
      Err("cannot read standard input: " + why + " Nothing was written.");
      return kExitBadInput;
    }
    inBytes = bytes.size();
    if (progress()) {
      gProgress.Show("reading standard input (" + std::to_string(inBytes) + " bytes)");
    }
    jg.OpenTempBytes(bytes);
  } else {
    if (!FileSize(Utf8ToU16(args.file), inBytes)) inBytes = 0;
    if (progress()) {
      gProgress.Show("reading " + args.file + " (" + std::to_string(inBytes) + " bytes)");
    }
    jg.OpenTempFile(Utf8ToU16(args.file));
  }
  gProgress.Wipe();
  if (!jg.LastLoad) {
    Err("cannot read " + inName + ": " + Sentence(jg.LastLoad.reason) +
        " Nothing was written.");
    return kExitBadInput;
  }
  phase = Phase::Converting;
  jg.S_Init();
  // The answer never changes a text: a character its encoding cannot hold
  // refuses the save instead of becoming "?".
  jg.RefuseReplacement = true;
  const int32_t lines = jg.EntLineN + jg.SolidLineCount();
  const int32_t entities = jg.EntN + jg.SolidLineCount();
  const Clock::time_point t1 = Clock::now();
  if (args.verbose) {
    Err("read " + std::to_string(lines) + (lines == 1 ? " line" : " lines") + " among " +
        std::to_string(entities) + " entities from " + inName + " (" +
        EncodingName(jg.LastLoad.encoding) + ")");
  }
  if (lines == 0) {
    Err(U16ToUtf8(Texts::NoLines));
    return kExitNoLines;
  }

  // The probe's calls show the progress while the answer is written.
  if (progress()) {
    // The walk of the answer: every index entry, then every line's solid.
    gProbeTotal = std::max<int64_t>(1, int64_t(jg.EntN) + lines);
    SetEscProbe(CountingProbe);
  }
  bool saved = false;
  std::string stdoutWhy;
  std::string answerBytes;  // the answer for standard output, kept for the picture
  const bool existed = !toStdout && FileThere(out);
  if (toStdout) {
    if (step) step(ConvertStep::Started);
    saved = WriteAnswerToStdout(jg, stdoutWhy, args.view.empty() ? nullptr : &answerBytes);
  } else {
    // The answer is written while it is made, so that a whole drawing never
    // sits in memory twice.
    saved = SaveConvertedAnswerFromLines(jg, out, step);
  }
  SetEscProbe(nullptr);
  gProgress.Wipe();
  if (!saved) {
    const std::string keeps =
        existed ? " " + outName + " keeps its previous bytes." : std::string(" Nothing was written.");
    if (jg.LastSave.status() == SaveResult::Status::Refused) {
      Err("refused to write the answer for " + inName + ": " + Sentence(jg.LastSave.reason) +
          keeps + " Change that character, or hand the file over in UTF-8 with its byte-order mark.");
      return kExitSaveFailed;
    }
    if (toStdout) {
      Err("cannot write the answer to standard output: " +
          (stdoutWhy.empty() ? Sentence(jg.LastSave.reason) : stdoutWhy) + keeps);
      return kExitSaveFailed;
    }
    // The platform's reason usually names the file already.
    const std::string& reason = jg.LastSave.reason;
    const std::string what = !reason.empty() && reason.find(outArg) != std::string::npos
                                 ? LowerFirstWord(Sentence(reason))
                                 : "cannot write " + outName + ": " + Sentence(reason);
    Err(what + (existed ? " The file keeps its previous bytes." : " Nothing was written."));
    return kExitSaveFailed;
  }
  const Clock::time_point t2 = Clock::now();
  if (args.verbose) {
    Err("made " + std::to_string(lines) + (lines == 1 ? " line solid" : " line solids"));
    Err("wrote " + std::to_string(jg.Replayed.written) + " entities to " + outName);
    // What was not written, and why, so that the counts add up.
    if (const std::string why = NotWritten(jg.Replayed); !why.empty()) Err(why);
  }
  int status = kExitConverted;
  std::string drawing;
  if (!args.view.empty()) {
    phase = Phase::Drawing;
    if (progress()) gProgress.Show("drawing " + args.view);
    status = DrawConversion(args, jg, fromStdin ? inName : m428_view::FileName(Utf8ToU16(args.file)),
                            toStdout ? nullptr : &out,
                            toStdout ? outName : m428_view::FileName(out), answerBytes, outName);
    gProgress.Wipe();
    if (args.verbose && status == kExitConverted) Err("drew " + args.view);
    drawing = ", drawing " + Fixed3(Seconds(t2, Clock::now())) + " s";
  }
  if (args.verbose) {
    Err("took " + Fixed3(Seconds(t0, Clock::now())) + " s (reading " + Fixed3(Seconds(t0, t1)) +
        " s, converting and writing " + Fixed3(Seconds(t1, t2)) + " s" + drawing + ")");
  }
  return status;
}

// The message of a failure that cut the run short at phase.
void Failed(const std::string& what, const Args& args, Phase phase) {
  gProgress.Wipe();
  if (phase == Phase::Drawing) {
    // The picture is saved whole or not at all, and the answer stands.
    const std::string answer = args.out.empty() ? args.file : args.out;
    Err(what + "drawing " + args.view + ". No picture was written. The answer was written to " +
        (answer == kStdStream ? std::string("standard output") : answer) + ".");
    return;
  }
  Err(what + (phase == Phase::Reading ? "reading " : "converting ") + args.file +
      ". Nothing was written.");
}

}  // namespace

int Line2Solid(const std::vector<std::string>& argv, const std::function<void(ConvertStep)>& step) {
  Args args;
  const int parsed = ParseArgs(argv, args);
  if (parsed >= 0) return parsed;
  Phase phase = Phase::Reading;
  try {
    return Run(args, step, phase);
  } catch (const std::bad_alloc&) {
    Failed("out of memory while ", args, phase);
  } catch (...) {
    Failed("unexpected failure while ", args, phase);
  }
  return phase == Phase::Reading      ? kExitBadInput
         : phase == Phase::Converting ? kExitSaveFailed
                                      : kExitPictureFailed;
}
