/*
 * Builds an OLE DB Jet connection string for an exchange database file. The password is quoted
 * through TQXStrUtils.
 */
#include "foundation/utils/FunSQLScript.h"

#include "foundation/utils/QXStrUtils.h"

namespace tolvaren {

std::string TvoFunSQLScript::GetJetConnectionString(std::string_view fileName,
                                                    std::string_view password) const {
  std::string text = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"";
  text += fileName;
  text += "\";Persist Security Info=False;Jet OLEDB:Database Password=";
  // With an empty password the string ends at "Password=" with no value after it.
  if (!password.empty()) text += TQXStrUtils().QuotedStr(password, '"');
  return text;
}

}  // namespace tolvaren
