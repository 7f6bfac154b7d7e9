/*
 * Builds FROM and WHERE text that joins the sets of a script statement's items onto person rows.
 * Each item reference is cut to its item code, repeats are removed, and the matching catalogue
 * items are copied into usedFields_. BuildJoinSQL then adds one LEFT JOIN per set, choosing its
 * shape by the set's kind. BuildWhereJoinSQL gives the same sets as a comma list with join
 * conditions in WHERE. A01 is dropped from the joined sets, because it is always the base or is
 * joined explicitly.
 */
#include "script/gen/HRCreateJoinSQL.h"

#include "foundation/join/CreateJoinSQL.h"
#include "foundation/utils/QXStrUtils.h"
#include "platform/text/Ascii.h"

namespace tolvaren {

namespace {

enum class SetKind { History, Unit, B01, Custom };

// A set the table catalogue lacks counts as a person history set. DBType "2" marks a unit set,
// with B01 kept apart, and a DBType beginning with "-" marks a custom set.
SetKind KindOfSet(const TQXTables& tables, const std::string& setID) {
  const TQXTable* table = tables.FindByID(setID);
  if (!table) return SetKind::History;
  if (table->DBType == "2") return ascii::EqualsNoCase(setID, "B01") ? SetKind::B01 : SetKind::Unit;
  if (!table->DBType.empty() && table->DBType[0] == '-') return SetKind::Custom;
  return SetKind::History;
}

// The sets of the used items without A01.
std::vector<std::string> JoinedSets(const TQXFields& used) {
  std::vector<std::string> sets = used.GetSetIDs();
  // A01 is removed because both builders start from it.
  std::erase_if(sets, [](const std::string& s) { return ascii::EqualsNoCase(s, "A01"); });
  return sets;
}

// The record order of a set over all items of the catalogue, not only those used: every road
// to a set takes the same latest record.
db::suite::RecordOrder RecordOrderOf(const TQXFields& catalogue, const std::string& set) {
  TQXFields items;
  catalogue.GetFieldsOfSet(set, items);
  std::vector<db::suite::RecordOrder::Item> order;
  for (std::size_t i = 0; i < items.Count(); ++i)
    order.push_back({items.Items(i)->ItemID, items.Items(i)->IsMemo()});
  return db::suite::RecordOrder(std::move(order));
}

}  // namespace

// Examples: "[A01.A0101]" gives "A0101", "A01.A0101" gives "A0101", and "A0101" is returned
// unchanged.
std::string ItemCodeOfRef(const std::string& ref) {
  const std::size_t dot = ref.find('.');
  if (dot == std::string::npos) return ref;
  std::string code = ref.substr(dot + 1);
  if (!ref.empty() && ref.front() == '[' && !code.empty()) code.pop_back();
  return code;
}

THRCreateJoinSQL::THRCreateJoinSQL(const TQXFields& fields, const TQXTables& tables,
                                   std::string personTable,
                                   const std::vector<std::string>& itemRefs)
    : fields_(fields), tables_(tables), personTable_(std::move(personTable)) {
  for (const auto& ref : itemRefs) itemIDs_.push_back(ItemCodeOfRef(ref));
  TQXStrUtils().RemoveDuplicates(itemIDs_, true);
  // usedFields_ holds the catalogue items of those codes; it is what BuildJoinSQL reads its sets
  // and columns from.
  fields_.CopyByIDs(itemIDs_, usedFields_);
}

std::string THRCreateJoinSQL::BuildJoinSQL() const {
  const std::vector<std::string> sets = JoinedSets(usedFields_);
  const std::size_t n = sets.size();
  const std::string& p = personTable_;
  // The parentheses balance as follows. With A01 as the base, n-1 open here and every join but the
  // last closes one. With another person table, n open, one closes after its A01 join, and every
  // join but the last closes one. Example: base A01 with sets X and Y gives " FROM (A01 LEFT JOIN
  // X … ) LEFT JOIN Y …".
  std::string sql = " FROM ";
  if (ascii::EqualsNoCase(p, "A01")) {
    if (n > 0) sql.append(n - 1, '(');
    sql += "A01";
  } else {
    sql.append(n, '(');
    sql += p + " " + " LEFT JOIN A01" + " ON " + p + ".PersonID=A01.PersonID";
    if (n > 0) sql += ") ";
  }
  TQXFields setFields;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& x = sets[i];
    usedFields_.GetFieldsOfSet(x, setFields);
    std::string cols;
    // cols is a comma-led list of the set's used items, such as ",X01,X02", passed on to
    // LatestRecords.
    for (std::size_t f = 0; f < setFields.Count(); ++f) cols += "," + setFields.Items(f)->ItemID;
    switch (KindOfSet(tables_, x)) {
      case SetKind::History:
        sql += " LEFT JOIN " + LatestRecords(x, "PersonID", cols, RecordOrderOf(fields_, x)) +
               " on A01.PersonID=" + x + ".PersonID ";
        break;
      case SetKind::Custom:
        sql += " LEFT JOIN " + x + " ON A01.PersonID=" + x + ".CustomPersonID ";
        break;
      // Unit sets are reached through the person's unit code A01.B0001, not through PersonID.
      case SetKind::Unit:
        sql += " LEFT JOIN " + LatestRecords(x, "UnitID", cols, RecordOrderOf(fields_, x)) +
               " on A01.B0001=" + x + ".UnitID ";
        break;
      case SetKind::B01:
        sql += " LEFT JOIN B01 ON A01.B0001=B01.UnitID ";
        break;
    }
    if (i + 1 < n) sql += ")";
  }
  return sql;
}

std::string CreateScriptJoinSQL(const TQXFields& fields, const TQXTables& tables,
                                const std::string& personTable,
                                const std::vector<std::string>& itemRefs) {
  return THRCreateJoinSQL(fields, tables, personTable, itemRefs).BuildJoinSQL();
}

std::string BuildWhereJoinSQL(const std::vector<std::string>& itemIDs, const TQXFields& fields,
                              const TQXTables& tables) {
  TQXFields used;
  fields.CopyByIDs(itemIDs, used);
  const std::vector<std::string> sets = JoinedSets(used);
  // "WHERE 1=1" lets each set's condition begin with AND, and leaves a valid clause when there are
  // no sets.
  std::string sql = " FROM A01";
  for (const auto& x : sets) sql += "," + x;
  sql += " WHERE 1=1";
  for (const auto& x : sets) {
    switch (KindOfSet(tables, x)) {
      case SetKind::Unit:
        // Each row is matched to the largest DispOrder of its person or unit through a correlated
        // subquery, so rows that share that DispOrder all pass.
        sql += " AND " + x + ".DispOrder=(SELECT MAX(b.DispOrder) FROM " + x + " AS b" + " WHERE " +
               x + ".UnitID=b.UnitID) AND A01.B0001=" + x + ".UnitID ";
        break;
      case SetKind::B01:
        sql += " AND A01.B0001=B01.UnitID ";
        break;
      case SetKind::Custom:
        sql += " AND A01.PersonID=" + x + ".CustomPersonID ";
        break;
      case SetKind::History:
        sql += " AND " + x + ".DispOrder=(SELECT MAX(b.DispOrder) FROM " + x + " AS b " + "WHERE " +
               x + ".PersonID=b.PersonID) AND A01.PersonID=" + x + ".PersonID ";
        break;
    }
  }
  return sql;
}

}  // namespace tolvaren
