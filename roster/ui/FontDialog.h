#pragma once

#include "roster/sheetformat/TFormatF1Book.h"

class QWidget;

namespace tolvaren {

// The desktop's font dialog over a font choice. The dialog offers no colour: the choice keeps
// its own. A family the dialog only shows under its installed name ("宋体" is drawn with the
// installed Chinese font) keeps the stored name unless the user picks another.
bool ExecFontDialog(FontChoice& font, QWidget* parent);

}  // namespace tolvaren
