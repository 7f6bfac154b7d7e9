/*
 * Maps TvoEdit2's data format to the key filter's format; choosing xdfDate sets the maximum length
 * to 10, and UseDefaultDate in a date box puts today's date in.
 */
#include "controls/edits/VoEdit.h"

namespace tolvaren {

void TvoEdit2::SetDataFormat(TDataFormat format) {
  m_dataFormat = format;
  if (format == TDataFormat::xdfDate) setMaxLength(10);
}

void TvoEdit2::SetUseDefaultDate(bool value) {
  m_useDefaultDate = value;
  // UseDefaultDate set before DataFormat becomes xdfDate puts no date in.
  if (value && m_dataFormat == TDataFormat::xdfDate) setText(FormatShortDate(Today()));
}

EditFormat TvoEdit2::FilterFormat() const {
  switch (m_dataFormat) {
    case TDataFormat::xdfInteger:
      return EditFormat::Integer;
    case TDataFormat::xdfNumber:
      return EditFormat::Number;
    case TDataFormat::xdfDate:
      return EditFormat::Date;
    case TDataFormat::xdfNormal:
      break;
  }
  return EditFormat::Normal;
}

}  // namespace tolvaren
