#pragma once

#include <cstdint>

namespace tolvaren {

class TMCExInfo;

// Where the rows of a layout land on the filled sheet: the title and header bands once, the
// data band once per person, the footer once; the marker rows are never copied.
class TRowMapping {
 public:
  TRowMapping(const TMCExInfo& info, int personCount);
  TRowMapping(int title, int header, int data, int footer, int layoutMaxRow, int personCount);

  int Title() const { return title_; }
  int Header() const { return header_; }
  int Data() const { return data_; }
  int Footer() const { return footer_; }
  int PersonCount() const { return persons_; }
  // Rows per person.
  int RecordHeight() const { return footer_ - data_ - 1; }

  bool IsMarkerRow(int row) const;
  bool InDataBand(int row) const { return data_ < row && row < footer_; }

  // The filled row of a layout row of the title, header or footer band; 0 for a marker row, a
  // data band row or a row below the layout.
  int MappedRow(int row) const;
  // The filled row of data band row `row` for person `index` (from 0).
  int PersonRow(int row, int index) const;
  // The first filled data row, and the title and header rows above it (the fixed rows).
  int FirstDataRow() const { return data_ - title_ - 1; }
  int FixedRowCount() const { return (data_ - header_ - 1) + (header_ - title_ - 1); }
  // Filled rows in all; wide, as many persons of a tall data band pass any int.
  std::int64_t WrittenRows() const;

 private:
  int title_, header_, data_, footer_, layoutMaxRow_, persons_;
};

}  // namespace tolvaren
