#include "tool/fltk/Fonts.h"

#include <FL/Fl.H>
#include <fontconfig/fontconfig.h>

namespace {

// Debian's fonts-wine package: a Tahoma face of the same metrics.
constexpr const char* kLatinFontFile = "/usr/share/wine/fonts/tahoma.ttf";

bool gHaveLatin = false;

}  // namespace

void SetUpFonts() {
  // Fontconfig name of the IPA Gothic family (Debian: fonts-ipafont-gothic);
  // the leading blank selects the regular style.
  Fl::set_font(kFont, " IPAGothic");
  // The Latin face: registered with fontconfig for this process when the
  // file is there and no Tahoma is installed already; used only when
  // fontconfig then really has it (it would otherwise substitute another).
  FcConfig* config = FcConfigGetCurrent();
  auto haveTahoma = [config] {
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("Tahoma"));
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(config, pat, os);
    const bool found = set && set->nfont > 0;
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    return found;
  };
  if (!haveTahoma()) {
    FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(kLatinFontFile));
  }
  gHaveLatin = haveTahoma();
  if (gHaveLatin) Fl::set_font(kLatinFont, " Tahoma");
}

bool HaveLatinFont() { return gHaveLatin; }
