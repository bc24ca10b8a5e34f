#include "tool/fltk/ToolkitOptions.h"

#include <FL/Fl.H>

namespace {

// The options and the flag that says they were read are private to the
// toolkit's Fl class, and no public call sets them without reading the
// files first. An explicit instantiation may name private members (access
// is not checked there); Expose turns such a member's address into a
// friend function that the code below can call.
template <class Tag, typename Tag::type Member>
struct Expose {
  friend typename Tag::type Address(Tag) { return Member; }
};

struct OptionsTag {
  using type = unsigned char (*)[Fl::OPTION_LAST];
  friend type Address(OptionsTag);
};
struct OptionsReadTag {
  using type = unsigned char*;
  friend type Address(OptionsReadTag);
};

template struct Expose<OptionsTag, &Fl::options_>;
template struct Expose<OptionsReadTag, &Fl::options_read_>;

}  // namespace

void SettleToolkitOptions() {
  unsigned char(&options)[Fl::OPTION_LAST] = *Address(OptionsTag{});
  // The toolkit's defaults when no preference file says otherwise.
  for (unsigned char& o : options) o = 1;
  options[Fl::OPTION_ARROW_FOCUS] = 0;
  *Address(OptionsReadTag{}) = 1;
}
