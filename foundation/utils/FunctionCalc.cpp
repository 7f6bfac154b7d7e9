/*
 * Implements file operations with std::filesystem, using error_code overloads so that filesystem
 * failures come back as false. DeleteFile relies on IsReadOnly and SetReadOnly, and ShellOpen
 * hands the document to the current UiHost.
 */
#include "foundation/utils/FunctionCalc.h"

#include <filesystem>
#include <system_error>

#include "foundation/seams/UiHost.h"

namespace tolvaren {

namespace fs = std::filesystem;

namespace {

// Marking a file read-only removes write permission for owner, group and others together. Clearing
// the mark adds back only owner_write.
constexpr auto kWriteBits =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

}  // namespace

bool TvoFunctionCalc::DeleteFile(const std::string& fileName) const {
  std::error_code error;
  // symlink_status looks at a link itself rather than its target, so a link is removed without
  // changing its target's permissions.
  const auto status = fs::symlink_status(fileName, error);
  if (!fs::exists(status)) return true;
  if (fs::is_directory(status)) return false;
  // The read-only step is skipped for links because IsReadOnly and SetReadOnly follow a link to
  // its target.
  if (!fs::is_symlink(status) && IsReadOnly(fileName) && !SetReadOnly(fileName, false))
    return false;
  return fs::remove(fileName, error) && !error;
}

bool TvoFunctionCalc::IsReadOnly(const std::string& fileName) const {
  std::error_code error;
  const auto status = fs::status(fileName, error);
  if (error || !fs::exists(status)) return false;
  // Only the owner's write bit counts: a file writable by group or others but not by its owner is
  // read-only.
  return (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

bool TvoFunctionCalc::SetReadOnly(const std::string& fileName, bool readOnly) const {
  std::error_code error;
  // exists follows links, so a dangling link gives false.
  if (!fs::exists(fileName, error)) return false;
  if (readOnly) {
    fs::permissions(fileName, kWriteBits, fs::perm_options::remove, error);
  } else {
    fs::permissions(fileName, fs::perms::owner_write, fs::perm_options::add, error);
  }
  return !error;
}

bool TvoFunctionCalc::ShellOpen(const std::string& fileName, const std::string& params) const {
  // When params is given, it names the document and fileName is ignored. One pair of surrounding
  // double quotes is stripped, so "\"a b.doc\"" opens a b.doc; a lone '"' is kept as it is.
  std::string document = params.empty() ? fileName : params;
  if (document.size() > 1 && document.front() == '"' && document.back() == '"')
    document = document.substr(1, document.size() - 2);
  return CurrentUiHost().OpenInViewer(document);
}

}  // namespace tolvaren
