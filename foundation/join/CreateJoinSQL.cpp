#include "foundation/join/CreateJoinSQL.h"

#include "foundation/catalogue/VoFields.h"
#include "platform/text/Ascii.h"

namespace tolvaren {

namespace {

bool IsPlainName(const std::string& name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

bool Holds(const std::vector<std::string>& list, const std::string& s) {
  for (const auto& item : list)
    if (ascii::EqualsNoCase(item, s)) return true;
  return false;
}

}  // namespace

std::string LatestRecords(const std::string& set, const std::string& key, const std::string& cols,
                          const std::string& tieOrder) {
  return "(SELECT a." + key + cols + " FROM (SELECT " + key + cols +
         ",ROW_NUMBER() OVER (PARTITION BY " + key + " ORDER BY DispOrder DESC" + tieOrder +
         ") AS LatestNo FROM " + set + ") AS a WHERE a.LatestNo=1) AS " + set;
}

std::string SqlName(const std::string& name) {
  if (IsPlainName(name)) return name;
  std::string quoted = "[";
  for (char c : name) {
    quoted += c;
    if (c == ']') quoted += ']';
  }
  return quoted + "]";
}

std::string TCreateJoinSQLAll::BuildFromClause(const TvoFields& fields,
                                               const std::vector<std::string>& unitSetIDs) const {
  std::string sql = " FROM ";
  std::vector<std::string> sets = fields.GetSetIDs();
  std::erase(sets, "A01");
  const std::size_t n = sets.size();
  if (n >= 2) sql.append(n - 1, '(');
  sql += "A01 ";

  TvoFieldsRef setFields;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string set = SqlName(sets[i]);
    fields.GetFieldsOfSet(sets[i], setFields);
    std::string cols;
    std::string tieOrder;
    for (int f = 0; f < setFields.Count(); ++f) {
      const TvoField& field = *setFields.Items(f);
      const std::string column = SqlName(field.ItemID);
      cols += "," + column;
      if (!ascii::EqualsNoCase(field.ItemType, "M")) tieOrder += "," + column + " DESC";
    }

    if (!Holds(unitSetIDs, sets[i])) {
      if (latestOnly_)
        sql += " LEFT JOIN " + LatestRecords(set, "PersonID", cols, tieOrder) +
               " on A01.PersonID=" + set + ".PersonID ";
      else
        sql += " LEFT JOIN " + set + " ON A01.PersonID=" + set + ".PersonID ";
    } else if (!ascii::EqualsNoCase(sets[i], "B01")) {
      if (latestOnly_)
        sql += " LEFT JOIN " + LatestRecords(set, "UnitID", cols, tieOrder) +
               " on A01.B0001=" + set + ".UnitID ";
      else
        sql += " LEFT JOIN " + set + " on A01.B0001=" + set + ".UnitID ";
    } else {
      sql += " LEFT JOIN B01 ON A01.B0001=B01.UnitID ";
    }
    if (i + 1 < n) sql += ')';
  }
  return sql;
}

std::string CreateJoinSQL(const TvoFields& fields, const std::vector<std::string>& unitSetIDs,
                          bool latestOnly) {
  return TCreateJoinSQLAll(latestOnly).BuildFromClause(fields, unitSetIDs);
}

std::string CreateJoinSQLByIDs(const std::vector<std::string>& itemIDs, const TvoFields& allFields,
                               const std::vector<std::string>& unitSetIDs, bool latestOnly) {
  TvoFields picked;
  for (const auto& id : itemIDs)
    if (const TvoField* field = allFields.FindByID(id)) picked.AddNew()->Assign(*field);
  return CreateJoinSQL(picked, unitSetIDs, latestOnly);
}

}  // namespace tolvaren
