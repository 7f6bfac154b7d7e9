/*
 * Keeps the process-wide connection strings and the host window handle in function-local statics,
 * builds a display connection string from them, and derives paths and work-table names under the
 * host's home folder. Pub() and PublicVar() hand out the same object on every call, so every
 * reader sees the last assignment. ResetPublicStrings replaces the whole record at once. Each
 * folder getter goes through SubDir, which creates the folder on every call. The work-table names
 * join the filtered operator name to GetMachineName.
 */
#include "foundation/session/PublicVars.h"

#include <filesystem>

#include "foundation/seams/SysInfo.h"
#include "foundation/utils/VoSysInfo.h"
#include "platform/Error.h"
#include "platform/text/Cp936.h"
#include "platform/text/Utf.h"

namespace tolvaren {

// Built on the first call with the member defaults, then shared by every caller; C++ makes that
// first construction thread-safe.
PublicStrings& Pub() {
  static PublicStrings strings;
  return strings;
}

void ResetPublicStrings() {
  // Assigning a fresh record restores every default together, including the empty Password, so no
  // field keeps a value from the last call.
  Pub() = PublicStrings{};
}

std::uint64_t& ApplicationHandle() {
  static std::uint64_t handle = 0;
  return handle;
}

std::string GetConnectionString() {
  const PublicStrings& p = Pub();
  std::string password;
  // An empty password gives "Password=;" with no quotes at all.
  if (!p.Password.empty()) {
    password = "\"";
    // Each inner double quote is doubled, so ab"c becomes "ab""c" once the outer quotes are added.
    for (char c : p.Password) {
      password += c;
      if (c == '"') password += '"';
    }
    password += "\"";
  }
  return "Provider=SQLOLEDB.1;Password=" + password + ";Persist Security Info=True;" +
         "User ID=" + p.DBUserID + ";Initial Catalog=" + p.DatabaseName +
         ";Data Source=" + p.ServerName;
}

std::string TvoPublicVar::GetExeDir() const {
  std::string dir = CurrentSysInfo().HomeDir().string();
  // The separator is added only when it is missing, so "home" and "home" plus a separator give the
  // same result; an empty home gives the separator alone.
  if (dir.empty() || dir.back() != std::filesystem::path::preferred_separator)
    dir += std::filesystem::path::preferred_separator;
  return dir;
}

std::string TvoPublicVar::GetIniFileName() const {
  return GetExeDir() + "QXHRcfg.ini";
}
std::string TvoPublicVar::GetEditorExe() const {
  return GetExeDir() + "Editor.exe";
}

// The returned path always ends with a separator, so callers append a bare file name. An existing
// folder is not an error for create_directories.
std::string TvoPublicVar::SubDir(const char* name) const {
  const std::string dir =
      GetExeDir() + name + std::string(1, std::filesystem::path::preferred_separator);
  std::error_code ignored;  // as the original: a folder that cannot be made fails at first use
  std::filesystem::create_directories(dir, ignored);
  return dir;
}

std::string TvoPublicVar::GetExportDir() const {
  return SubDir("Export");
}
std::string TvoPublicVar::GetReciveDir() const {
  return SubDir("Recive");
}
std::string TvoPublicVar::GetSendDir() const {
  return SubDir("Send");
}
std::string TvoPublicVar::GetTempDir() const {
  return SubDir("Temp");
}
std::string TvoPublicVar::GetTemplateDir() const {
  return SubDir("Template");
}
std::string TvoPublicVar::GetViewDir() const {
  return SubDir("View");
}
std::string TvoPublicVar::GetDataFileName() const {
  return GetTempDir() + "WRDPKHMCEx.vts";
}

std::string TvoPublicVar::FilterName(std::string_view name) {
  return cp936::FilterNameCharacters(name, false);
}

std::string TvoPublicVar::GetMachineName() const {
  std::string name = FilterName(CurrentSysInfo().ComputerName());
  // The serial in its "XXXX-XXXX" form, which filters to its eight hexadecimal digits.
  if (name.empty()) name = FilterName(TvoSysInfo().GetDiskSerial("C"));
  return std::string(utf::LeftChars(name, 50));
}

namespace {

// The check looks at one byte. A name that starts with a digit or with the lead byte of a
// double-byte character gets "A" in front, so "3F_PC" becomes "A3F_PC". An empty name becomes "A".
std::string WithLeadingLetter(std::string name) {
  const char first = name.empty() ? '\0' : name[0];
  const bool ok = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first == '_';
  return ok ? name : "A" + name;
}

}  // namespace

std::string TvoPublicVar::GetTempTableName() const {
  // An operator name that filters to nothing still yields "_" plus the machine, which starts with
  // "_" and so gets no "A".
  return WithLeadingLetter(FilterName(Pub().UserName) + "_" + GetMachineName());
}

std::string TvoPublicVar::GetTempTableName1() const {
  // "_1" goes on before the check, and the check reads only the first character, so both names get
  // the same prefix decision.
  return WithLeadingLetter(FilterName(Pub().UserName) + "_" + GetMachineName() + "_1");
}

TvoPublicVar& PublicVar() {
  static TvoPublicVar publicVar;
  return publicVar;
}

}  // namespace tolvaren
