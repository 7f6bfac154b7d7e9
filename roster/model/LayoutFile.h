#pragma once

#include <string>

#include "platform/db/DbValue.h"

namespace tolvaren {

// Workbooks travel between the sheet and the roster tables through files in the Temp folder.
// Both raise Error when the file cannot be written or read.
void WriteLayoutFile(const std::string& path, const db::Blob& bytes);
db::Blob ReadLayoutFile(const std::string& path);

// Removes the file when the scope ends, however it ends.
class RemovedFile {
 public:
  explicit RemovedFile(std::string path) : path_(std::move(path)) {}
  ~RemovedFile();
  RemovedFile(const RemovedFile&) = delete;
  RemovedFile& operator=(const RemovedFile&) = delete;

 private:
  std::string path_;
};

}  // namespace tolvaren
