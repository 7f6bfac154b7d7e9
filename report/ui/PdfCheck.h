#pragma once

#include <string>

namespace tolvaren {

// Qt's PDF output looks at none of its write errors: a full disk leaves a file cut short or
// with blocks missing, and the job still ends well. A whole file ends in its trailer, and its
// cross-reference table, at the place the trailer names, points at every object where it
// begins: a block lost anywhere before the end moves what follows. Empty when the file at path
// is whole, else what is wrong with it.
std::string PdfDamage(const std::string& path);

}  // namespace tolvaren
