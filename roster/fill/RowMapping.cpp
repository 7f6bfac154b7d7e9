/*
 * Converts layout rows to filled rows from the four marker rows, dropping the markers and
 * repeating the data band per person. With title 1, header 3, data 5, footer 7, max row 8 and 10
 * persons: row 2 maps to 1, row 4 to 2, data row 6 to 3 for person 0 and 12 for person 9, footer
 * row 8 to 13, and 13 rows are written.
 */
#include "roster/fill/RowMapping.h"

#include "roster/model/MCExInfo.h"

namespace tolvaren {

TRowMapping::TRowMapping(const TMCExInfo& info, int personCount)
    : TRowMapping(info.Bands[bndTitle].TopRow, info.Bands[bndHeader].TopRow,
                  info.Bands[bndData].TopRow, info.Bands[bndFooter].TopRow, info.MaxRow,
                  personCount) {}

TRowMapping::TRowMapping(int title, int header, int data, int footer, int layoutMaxRow,
                         int personCount)
    : title_(title),
      header_(header),
      data_(data),
      footer_(footer),
      layoutMaxRow_(layoutMaxRow),
      persons_(personCount) {}

bool TRowMapping::IsMarkerRow(int row) const {
  return row == title_ || row == header_ || row == data_ || row == footer_;
}

int TRowMapping::MappedRow(int row) const {
  if (title_ < row && row < header_) return row - title_;
  if (header_ < row && row < data_) return row - title_ - 1;
  // Removes the rows up to the title and the three later markers, then adds the extra records
  // beyond the layout's one.
  if (footer_ < row && row <= layoutMaxRow_)
    return row - title_ - 3 + (persons_ - 1) * RecordHeight();
  return 0;
}

int TRowMapping::PersonRow(int row, int index) const {
  // The rows after the title, less the header and data markers.
  return index * RecordHeight() + row - title_ - 2;
}

std::int64_t TRowMapping::WrittenRows() const {
  // Widened before multiplying, so many persons times a tall data band cannot overflow int.
  return std::int64_t{header_ - title_ - 1} + (data_ - header_ - 1) +
         std::int64_t{persons_} * RecordHeight() +
         (layoutMaxRow_ > footer_ ? layoutMaxRow_ - footer_ : 0);
}

}  // namespace tolvaren
