#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvaren {

// The process-wide connection strings of the last call, with their load-time defaults.
// ServerName "sqlite:" reaches the embedded store in the module's home folder.
struct PublicStrings {
  std::string UserName = "SA";
  std::string ServerName = "sqlite:";
  std::string DatabaseName = "DPK";
  std::string Password;
  std::string DBUserID = "sa";
  std::string ModuleName = "人员管理";
};

PublicStrings& Pub();
// Back to the load-time defaults (library load and unload).
void ResetPublicStrings();

// The application object's window handle: the host's window during a call (0 = none).
std::uint64_t& ApplicationHandle();

// "Provider=SQLOLEDB.1;Password=...;..." from the public strings; an empty password stays empty,
// any other is enclosed in double quotes with inner double quotes doubled. Shown in logs and
// messages; the connection itself is made from the same strings by the database layer.
std::string GetConnectionString();

// Paths under the host program's folder and the per-user work-table names.
class TvoPublicVar {
 public:
  // The host program's folder (the module's home, from SysInfo) with a trailing separator.
  std::string GetExeDir() const;
  std::string GetIniFileName() const;
  std::string GetEditorExe() const;
  // These create their folder when it is missing.
  std::string GetExportDir() const;
  std::string GetReciveDir() const;
  std::string GetSendDir() const;
  std::string GetTempDir() const;
  std::string GetTemplateDir() const;
  std::string GetViewDir() const;
  // Temp folder + "WRDPKHMCEx.vts": the workbook the data-file exports write for the host, one
  // name per home.
  std::string GetDataFileName() const;

  // Keeps double-byte characters (code page 936), digits, ASCII letters and "_".
  static std::string FilterName(std::string_view name);
  // Filtered computer name, else the filtered serial of drive "C"; at most 50 characters.
  std::string GetMachineName() const;
  // Operator + "_" + machine: the prefix of the fill's work tables. "A" goes in front unless
  // the name starts with an ASCII letter or "_" (a table name may not start with a digit).
  std::string GetTempTableName() const;
  // The same + "_1": the persons' "#" tables and the designer's backup table.
  std::string GetTempTableName1() const;

 private:
  std::string SubDir(const char* name) const;
};

TvoPublicVar& PublicVar();

}  // namespace tolvaren
