// The toolkit's global options, settled in memory before anything asks for
// them, so that the window writes no preference file.
#pragma once

// FLTK reads its global options (focus box, tooltips, ...) the first time
// a widget asks for one, from /etc/fltk/fltk.org/fltk.prefs and
// ~/.fltk/fltk.org/fltk.prefs, and on the way writes both files back,
// creating them (and /etc/fltk when run as root) where they are missing:
// the tool would leave files behind that nobody asked for. Called before
// the first widget is made, this gives every option the toolkit's own
// default and marks the options as read, so that neither file is opened.
// The tool's look then follows the Windows window, whatever another FLTK
// program's settings say.
void SettleToolkitOptions();
