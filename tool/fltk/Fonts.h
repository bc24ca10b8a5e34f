// The fonts of the Linux window: which faces draw its texts and how they
// are registered with the toolkit. Kept apart from the window so that a
// bare window of the same set-up can be timed against the tool's.
#pragma once

#include <FL/Enumerations.H>

#include "tool/Layout.h"

// FLTK 1.3 draws each text in one font, without per-glyph fallback. The
// Japanese glyphs come from IPA Gothic; printable ASCII (Latin letters,
// digits, punctuation) from the proportional Tahoma face when it is found,
// as the Windows window's Tahoma with its linked Japanese font looks.
inline constexpr Fl_Font kFont = FL_FREE_FONT;
inline constexpr Fl_Font kLatinFont = FL_FREE_FONT + 1;
inline constexpr Fl_Fontsize kFontSize = kDesign.fontHeight;  // the design's, unscaled

// Registers both faces with the toolkit (the Latin one with fontconfig
// first when only its file is there). Call once, after the display is open.
void SetUpFonts();

// Whether the Latin face was found: without it everything is drawn in
// kFont.
bool HaveLatinFont();
