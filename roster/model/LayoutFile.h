#pragma once

#include <string>

#include "platform/db/DbValue.h"

namespace tolvaren {

// Workbooks travel between the sheet and the roster tables through scratch files of the call
// in the Temp folder (files::ScratchFile). Both raise Error when the file cannot be written or
// read.
void WriteLayoutFile(const std::string& path, const db::Blob& bytes);
db::Blob ReadLayoutFile(const std::string& path);

}  // namespace tolvaren
