// m428-view: a picture of an exchange file, and of what an answer does to it.
//   m428-view [-o OUT.svg|OUT.png] SELECTION [ANSWER]
// Without -o (or with -o -) the SVG goes to standard output. Every picture is
// made whole before anything is written: a file is written to a temporary
// file beside it and renamed over it, so a failure leaves no half-written
// picture.
#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"
#include "util/MyFunc.h"
#include "view/View.h"

#ifndef M428_VERSION
// The fallback has to be a string literal, as the --version output is built by pasting it between
// two other literals.
#define M428_VERSION "unknown"
#endif

namespace {

// Scripts see these values, and kUsage lists them in words, so a change here needs the same change
// in that text.
constexpr int kExitDrawn = 0;
constexpr int kExitBadInput = 2;
constexpr int kExitSaveFailed = 3;

constexpr const char* kUsage =
    "Usage: m428-view [-o OUT.svg|OUT.png] SELECTION [ANSWER]\n"
    "Draws the exchange file SELECTION as the host handed it over: every entity\n"
    "in the drawing's colours, widths and line types, layer by layer, with a\n"
    "legend in Japanese and English. With ANSWER (a tool's answer to SELECTION)\n"
    "it also draws the drawing as the host holds it after applying the answer\n"
    "(\"hd\" drops what was handed over, the answer's entities are added; \"hq\"\n"
    "changes nothing), at the same scale, and a third panel that marks what the\n"
    "answer kept, changed, added and dropped.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT  write the picture to OUT: SVG for a name ending in .svg,\n"
    "                    PNG for one ending in .png (not in the Windows program);\n"
    "                    - or no -o writes the SVG to standard output\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  the picture was written\n"
    "  2  bad arguments, or a file is missing, unreadable or undecodable;\n"
    "     nothing was written\n"
    "  3  the picture could not be made or saved; OUT keeps its previous bytes\n";

// Writes by length, because a string_view need not end in a zero byte; 11 is the length of the
// prefix "m428-view: ".
void Err(std::string_view text) {
  std::fwrite("m428-view: ", 1, 11, stderr);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

// Hands back the exit status, so that ParseArgs can report and leave in one return statement.
int BadArgs(std::string_view text) {
  Err(text);
  std::fputs("Try 'm428-view --help' for more information.\n", stderr);
  return kExitBadInput;
}

// format counts only together with out: ParseArgs sets it from the name's ending, and the default
// Svg stands when out is "-", standard output.
struct Args {
  std::vector<std::string> files;  // SELECTION [ANSWER]
  std::string out = "-";
  m428_view::PictureFormat format = m428_view::PictureFormat::Svg;
};

// Returns -1 to go on, otherwise the exit status.
int ParseArgs(const std::vector<std::string>& argv, Args& args) {
  // Turned off by "--", after which a name such as "-a.svg" is taken as a file and not as an
  // option.
  bool options = true;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string_view a = argv[i];
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "-h" || a == "--help")) {
      std::fputs(kUsage, stdout);
      return kExitDrawn;
    } else if (options && a == "--version") {
      std::fputs("m428-view " M428_VERSION "\n", stdout);
      return kExitDrawn;
    } else if (options && (a == "-o" || a == "--output")) {
      // The argument after -o is taken whatever it looks like, so "-o -" works; the bounds test
      // has to come before ++i reads it.
      if (i + 1 >= argv.size()) return BadArgs("option '" + std::string(a) + "' needs a file name");
      args.out = argv[++i];
    } else if (options && a.starts_with("--output=")) {
      // 9 is the length of "--output=". An empty rest, as in "--output=", is refused after the
      // loop.
      args.out = std::string(a.substr(9));
    } else if (options && a.size() > 2 && a.starts_with("-o")) {
      // The joined form: "-oa.svg" gives "a.svg". A bare "-o" was already handled above.
      args.out = std::string(a.substr(2));
    } else if (options && a.size() > 1 && a.starts_with("-")) {
      return BadArgs("unknown option '" + std::string(a) + "'");
    } else {
      // Run takes an empty answer name to mean that no answer was given, so an empty argument must
      // not get through.
      if (a.empty()) return BadArgs("a file name is empty");
      if (args.files.size() == 2) return BadArgs("more than two files given ('" + std::string(a) + "')");
      args.files.emplace_back(a);
    }
  }
  // These checks wait for the whole command line: a later -o replaces an earlier one, and only the
  // last name is tested.
  if (args.files.empty()) return BadArgs("no SELECTION given");
  if (args.out.empty()) return BadArgs("the output file name is empty");
  if (args.out != "-") {
    if (!m428_view::PictureFormatOf(args.out, args.format))
      return BadArgs("the picture's name '" + args.out + "' must end in .svg or .png");
    std::string why;
    // Asked before any file is read, so a PNG that cannot be made fails at once as a bad argument.
    if (args.format == m428_view::PictureFormat::Png && !m428_view::CanRasterise(&why))
      return BadArgs("cannot write PNG pictures: " + why + "; name the picture '...svg'");
  }
  // Below zero, so it cannot be mistaken for an exit status; Main stops on 0 or more.
  return -1;
}

// Loads, checks the output name against the inputs, then saves. files owns the containers that
// files.input points at, so it has to live until SavePicture returns.
int Run(const Args& args) {
  const std::u16string selection = Utf8ToU16(args.files[0]);
  const std::u16string answer = args.files.size() > 1 ? Utf8ToU16(args.files[1]) : std::u16string();
  m428_view::Files files;
  std::string why;
  if (!m428_view::LoadFiles(selection, args.files.size() > 1 ? &answer : nullptr, files, why)) {
    Err(why + " No picture was written.");
    return kExitBadInput;
  }
  if (args.out != "-") {
    const std::u16string out = Utf8ToU16(args.out);
    for (const std::u16string* in : {&selection, &answer}) {
      // Has to come before the save, which renames the new picture over whatever is at that path.
      // An empty name is an answer that was not given.
      if (!in->empty() && m428_view::SameFile(out, *in)) {
        Err("the picture " + args.out + " would go over the file it draws. Nothing was written.");
        return kExitBadInput;
      }
    }
  }
  if (!m428_view::SavePicture(files.input, args.out, args.format, why)) {
    // why already ends with what became of the file, so nothing is added to it.
    Err(why);
    return kExitSaveFailed;
  }
  return kExitDrawn;
}

// Shared by both entry points. The handlers can name args.files[0] because ParseArgs lets no empty
// list through.
int Main(const std::vector<std::string>& argv) {
  Args args;
  const int parsed = ParseArgs(argv, args);
  if (parsed >= 0) return parsed;
  try {
    return Run(args);
  } catch (const std::bad_alloc&) {
    Err("out of memory while drawing " + args.files[0] + ". No picture was written.");
  } catch (...) {
    Err("unexpected failure while drawing " + args.files[0] + ". No picture was written.");
  }
  return kExitBadInput;
}

}  // namespace

#ifdef _WIN32
// Windows hands the arguments over in UTF-16, so that Japanese file names
// reach the program intact.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    // wchar_t is 16 bits wide on Windows, so the same units can be viewed as char16_t and turned
    // into the UTF-8 that the rest of the program works with.
    const std::wstring_view a = argv[i];
    args.push_back(
        U16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(a.data()), a.size())));
  }
  return Main(args);
}
#else
int main(int argc, char** argv) {
  // A file-size limit then makes the save fail (the picture keeps its
  // previous bytes) instead of killing the program halfway.
  std::signal(SIGXFSZ, SIG_IGN);
  // The program's name stays at index 0, which ParseArgs skips by starting at 1.
  return Main(std::vector<std::string>(argv, argv + argc));
}
#endif
