/*
 * Turns a list of items into the FROM clause that joins each of their sets onto A01, with the
 * helpers it needs: name quoting, the latest-record derived table and a set's record order.
 * BuildFromClause takes the distinct set codes of the items and joins them in sorted order. With n
 * sets it opens n-1 parentheses before A01 and closes one after each join but the last, giving
 * ((A01 J1) J2) J3. CreateJoinSQLByIDs joins copies of the chosen fields, while the full catalogue
 * still supplies each set's record order.
 */
#include "foundation/join/CreateJoinSQL.h"

#include "foundation/catalogue/VoFields.h"
#include "platform/text/Ascii.h"

namespace tolvaren {

namespace {

// A leading digit is refused and the empty name is not plain, so SqlName writes it as "[]".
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
                          const db::suite::RecordOrder& order) {
  // Example: set A02, key PersonID, cols ",A0201" gives (SELECT a.PersonID,A0201 FROM (SELECT
  // PersonID,A0201,ROW_NUMBER() ... AS LatestNo FROM A02 WHERE ...) AS a WHERE a.LatestNo=1) AS
  // A02; the alias repeats the set name so the outer ON can say A02.PersonID.
  return "(SELECT a." + key + cols + " FROM (SELECT " + key + cols +
         ",ROW_NUMBER() OVER (PARTITION BY " + key + " ORDER BY " + order.LatestFirst() +
         ") AS LatestNo FROM " + set + " WHERE " + db::suite::RecordOrder::Placed() +
         ") AS a WHERE a.LatestNo=1) AS " + set;
}

db::suite::RecordOrder RecordOrderOf(const TvoFields& catalogue, const std::string& set) {
  TvoFieldsRef items;
  catalogue.GetFieldsOfSet(set, items);
  std::vector<db::suite::RecordOrder::Item> order;
  for (int i = 0; i < items.Count(); ++i) {
    const TvoField& item = *items.Items(i);
    // The second member is true exactly for items whose ItemType is "M", case ignored.
    order.push_back({item.ItemID, ascii::EqualsNoCase(item.ItemType, "M")});
  }
  return db::suite::RecordOrder(std::move(order));
}

// Example: "A 01" becomes "[A 01]", and "x]y" becomes "[x]]y]".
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
                                               const std::vector<std::string>& unitSetIDs,
                                               const TvoFields& catalogue) const {
  std::string sql = " FROM ";
  std::vector<std::string> sets = fields.GetSetIDs();
  // A01 is the base table and needs no join; GetSetIDs upper-cases codes, so a stored "a01" is
  // removed here too.
  std::erase(sets, "A01");
  const std::size_t n = sets.size();
  if (n >= 2) sql.append(n - 1, '(');
  sql += "A01 ";

  TvoFieldsRef setFields;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string set = SqlName(sets[i]);
    // GetFieldsOfSet clears setFields itself, so one object serves every set.
    fields.GetFieldsOfSet(sets[i], setFields);
    std::string cols;
    for (int f = 0; f < setFields.Count(); ++f) cols += "," + SqlName(setFields.Items(f)->ItemID);

    // Any set not named in unitSetIDs is joined by PersonID; cols is used only by the
    // latest-record form, while the plain join takes the whole table.
    if (!Holds(unitSetIDs, sets[i])) {
      if (latestOnly_)
        sql += " LEFT JOIN " +
               LatestRecords(set, "PersonID", cols, RecordOrderOf(catalogue, sets[i])) +
               " on A01.PersonID=" + set + ".PersonID ";
      else
        sql += " LEFT JOIN " + set + " ON A01.PersonID=" + set + ".PersonID ";
    } else if (!ascii::EqualsNoCase(sets[i], "B01")) {
      if (latestOnly_)
        sql += " LEFT JOIN " +
               LatestRecords(set, "UnitID", cols, RecordOrderOf(catalogue, sets[i])) +
               " on A01.B0001=" + set + ".UnitID ";
      else
        sql += " LEFT JOIN " + set + " on A01.B0001=" + set + ".UnitID ";
    } else {
      // B01 is always joined whole, even when latestOnly_ is set.
      sql += " LEFT JOIN B01 ON A01.B0001=B01.UnitID ";
    }
    if (i + 1 < n) sql += ')';
  }
  return sql;
}

std::string CreateJoinSQL(const TvoFields& fields, const std::vector<std::string>& unitSetIDs,
                          bool latestOnly, const TvoFields& catalogue) {
  return TCreateJoinSQLAll(latestOnly).BuildFromClause(fields, unitSetIDs, catalogue);
}

std::string CreateJoinSQLByIDs(const std::vector<std::string>& itemIDs, const TvoFields& allFields,
                               const std::vector<std::string>& unitSetIDs, bool latestOnly) {
  TvoFields picked;
  for (const auto& id : itemIDs)
    if (const TvoField* field = allFields.FindByID(id)) picked.AddNew()->Assign(*field);
  // allFields, not picked, is the catalogue, so each record order covers every item of the set and
  // not only the chosen ones.
  return CreateJoinSQL(picked, unitSetIDs, latestOnly, allFields);
}

}  // namespace tolvaren
