#pragma once

#include <cstddef>
#include <string>

#include "platform/Error.h"

namespace tolvaren {

// Qt's PDF output names each glyph of an embedded font by the lowest character the font maps to
// it. CJK fonts with a bold weight (Noto Sans CJK) map the Kangxi radicals to the glyphs of the
// ideographs they look like (and strokes), so text drawn in them would read, search and copy
// as radicals ("⼈⼯" for "人工"). This renames such glyphs in the file's ToUnicode maps as the
// ideographs, in place: each name keeps its length, so nothing else of the file moves. Returns how
// many names it rewrote; throws Error when the file cannot be read or written.
int MendRadicalNames(const std::string& pdfPath);

struct RadicalIdeograph {
  char16_t radical;
  char16_t ideograph;
};
// The radicals and strokes that Unicode gives a visually identical ideograph, sorted.
extern const RadicalIdeograph kRadicalIdeographs[];
extern const std::size_t kRadicalIdeographCount;

}  // namespace tolvaren
