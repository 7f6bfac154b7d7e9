/*
 * Reduces a stored roster to a stamp of its named fields plus two fingerprints, so that two reads
 * can be compared and the parts that changed can be named. ReadRosterRowStamp selects the columns
 * listed by RosterRowColumns and the roster's condition texts. RosterRowStampFrom reads them by
 * the Column positions. ChangedRosterParts compares two stamps into kPart bits, and
 * RosterPartNames turns the bits into a list of captions.
 */
#include "roster/model/RosterRowStamp.h"

#include <algorithm>
#include <string_view>

#include "foundation/session/DMConn.h"
#include "platform/db/Connection.h"

namespace tolvaren {

namespace {

// Columns 0.. of RosterRowColumns.
enum Column {
  // The order must match the column list of RosterRowColumns. DataRange comes last because it is
  // selected only with data.
  cMCName,
  cDescript,
  cMaxRow,
  cMaxCol,
  cDataMaxRow,
  cDataMaxCol,
  cShowGridLine,
  cIsPublic,
  cShowZeroValue,
  cUseModal,
  cPersonSource,
  cSortFields,
  cBandSetup,
  cPrintSetup,
  cRange,
  cOwnerUser,
  cDataRange,
};

// FNV-1a, 64 bits: a fingerprint to tell a changed value from an unchanged one.
class Fingerprint {
 public:
  void AddText(std::string_view bytes) {
    for (const char c : bytes) Byte(static_cast<unsigned char>(c));
    Byte(0xFF);  // ends the value, so that "ab"+"c" differs from "a"+"bc"
  }
  void Add(const db::DbValue& value) {
    if (value.IsNull()) {
      // A null gets its own marker, so it differs from an empty text, which adds only the end
      // byte.
      Byte(0xFE);
      return;
    }
    if (value.IsBlob()) {
      for (const std::uint8_t b : value.AsBlob()) Byte(b);
      Byte(0xFF);
      return;
    }
    AddText(value.AsText());
  }
  std::uint64_t Value() const { return hash_; }

 private:
  void Byte(unsigned char b) {
    hash_ ^= b;
    hash_ *= 1099511628211ull;
  }
  std::uint64_t hash_ = 14695981039346656037ull;
};

struct PartName {
  unsigned part;
  const char* name;
};
// This order is the order of the names in RosterPartNames's text.
constexpr PartName kPartNames[] = {
    {kPartName, "名称"},
    {kPartDescript, "描述"},
    {kPartPublic, "公用名册"},
    {kPartUseModal, "使用业务"},
    {kPartSortFields, "人员顺序"},
    {kPartPrintSetup, "打印设置"},
    {kPartLayout, "表格和单元格定义"},
    {kPartPersonSource, "人员范围"},
    {kPartData, "保存的数据"},
    {kPartOwner, "建立人"},
};

}  // namespace

std::string RosterRowColumns(bool withData) {
  return std::string(
             "MCName, Descript, MaxRow, MaxCol, DataMaxRow, DataMaxCol, ShowGridLine,IsPublic,"
             "ShowZeroValue, UseModal, PersonSource, SortFields, BandSetup, PrintSetup, Range, "
             "OwnerUser") +
         (withData ? ", DataRange" : "");
}

std::uint64_t RosterDataFingerprint(const db::DbValue& dataRange, int dataMaxRow, int dataMaxCol) {
  Fingerprint data;
  data.Add(dataRange);
  // The data size joins the fingerprint as text such as "20x8", so the same range bytes at another
  // size count as changed.
  data.AddText(std::to_string(dataMaxRow) + "x" + std::to_string(dataMaxCol));
  return data.Value();
}

TRosterRowStamp RosterRowStampFrom(const std::vector<db::DbValue>& row,
                                   const std::vector<std::string>& conditions, bool withData) {
  TRosterRowStamp stamp;
  stamp.MCName = row[cMCName].AsText();
  stamp.Descript = row[cDescript].AsText();
  stamp.IsPublic = row[cIsPublic].AsInteger() != 0;
  stamp.UseModal = row[cUseModal].AsText();
  stamp.SortFields = row[cSortFields].AsText();
  stamp.PrintSetup = row[cPrintSetup].AsText();
  stamp.PersonSource = row[cPersonSource].AsText();
  stamp.OwnerUser = row[cOwnerUser].AsText();
  Fingerprint layout;
  // The size, grid, zero-value, band and range columns feed one layout fingerprint, while the
  // names and other text fields are kept whole in the stamp.
  for (const Column c : {cMaxRow, cMaxCol, cShowGridLine, cShowZeroValue, cBandSetup, cRange})
    layout.Add(row[c]);
  std::vector<std::string> sorted = conditions;
  // Sorting makes the fingerprint independent of the order in which the query returns the
  // condition rows.
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& text : sorted) layout.AddText(text);
  stamp.Layout = layout.Value();
  if (withData)
    stamp.Data =
        RosterDataFingerprint(row[cDataRange], static_cast<int>(row[cDataMaxRow].AsInteger()),
                              static_cast<int>(row[cDataMaxCol].AsInteger()));
  return stamp;
}

std::vector<std::string> ReadRosterConditionTexts(int mcid) {
  std::vector<std::string> texts;
  // mcid is an int written with to_string, so the query text holds only the number.
  auto rows = DMConn().Connection().Query("SELECT Condition FROM Pub_MCEXCondition  WHERE MCID = " +
                                          std::to_string(mcid));
  while (rows->Next()) texts.push_back(rows->Value(0).AsText());
  return texts;
}

std::optional<TRosterRowStamp> ReadRosterRowStamp(int mcid, bool withData) {
  const db::QueryResult found = db::QueryAll(
      DMConn().Connection(), "SELECT " + RosterRowColumns(withData) +
                                 " FROM Pub_MCExInfo WHERE MCID = " + std::to_string(mcid));
  // When no row has the id, the result is none rather than an empty stamp.
  if (found.rows.empty()) return std::nullopt;
  return RosterRowStampFrom(found.rows.front(), ReadRosterConditionTexts(mcid), withData);
}

unsigned ChangedRosterParts(const TRosterRowStamp& before, const TRosterRowStamp& now) {
  unsigned parts = 0;
  if (before.MCName != now.MCName) parts |= kPartName;
  if (before.Descript != now.Descript) parts |= kPartDescript;
  if (before.IsPublic != now.IsPublic) parts |= kPartPublic;
  if (before.UseModal != now.UseModal) parts |= kPartUseModal;
  if (before.SortFields != now.SortFields) parts |= kPartSortFields;
  if (before.PrintSetup != now.PrintSetup) parts |= kPartPrintSetup;
  if (before.Layout != now.Layout) parts |= kPartLayout;
  if (before.PersonSource != now.PersonSource) parts |= kPartPersonSource;
  if (before.OwnerUser != now.OwnerUser) parts |= kPartOwner;
  // Data counts only when both stamps were read with data; otherwise the data part is never
  // reported.
  if (before.Data && now.Data && *before.Data != *now.Data) parts |= kPartData;
  return parts;
}

std::string RosterPartNames(unsigned parts) {
  std::string text;
  for (const PartName& p : kPartNames)
    if (parts & p.part) text += (text.empty() ? "" : "、") + std::string(p.name);
  return text;
}

}  // namespace tolvaren
