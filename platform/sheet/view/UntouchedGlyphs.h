#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tolvaren {

// The layout tables of one font as its file holds them; empty when the font has none.
struct LayoutTables {
  std::string_view gsub, gpos, gdef;
  // A 'kern' table or a table of the other layout model (morx, mort, kerx, trak) is present.
  bool otherLayout = false;
};

// Of glyphs, those that no rule of the font's layout tables touches in any sequence of these
// glyphs: no substitution or positioning starts at them, no pair of them is kerned, none is a
// mark. Shaping a run of such glyphs gives each the advance it has alone, so the run is as wide
// as the sum of those. A glyph in a rule between two of them loses its place to the earlier
// one; tables that cannot be read leave no glyph untouched.
std::vector<bool> UntouchedGlyphs(const LayoutTables& tables,
                                  const std::vector<std::uint16_t>& glyphs);

}  // namespace tolvaren
