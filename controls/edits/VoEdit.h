#pragma once

#include <QWidget>

#include "controls/edits/FramedLineEdit.h"

namespace tolvaren {

// The plain framed edit: frame styles and Enter as Tab, no filtering.
class TvoCustomEdit : public FramedLineEdit {
  Q_OBJECT
 public:
  explicit TvoCustomEdit(QWidget* parent = nullptr) : FramedLineEdit(parent) {}

  // Stored only: the focus styles take effect at the next focus change, the borders at the
  // next paint.
  void SetFrameStyleFocus(TFrameStyle style) { m_frameStyleFocus = style; }
  void SetFrameStyleLostFocus(TFrameStyle style) { m_frameStyleLostFocus = style; }
  void SetFrameBorders(TSides sides) { m_frameBorders = sides; }

 protected:
  EditFormat FilterFormat() const override { return EditFormat::Normal; }
  EditFlavor Flavor() const override { return EditFlavor::Plain; }
};

enum class TDataFormat { xdfNormal, xdfInteger, xdfNumber, xdfDate };

// The plain data edit: filters keys by DataFormat and validates on exit.
class TvoEdit2 : public TvoCustomEdit {
  Q_OBJECT
 public:
  explicit TvoEdit2(QWidget* parent = nullptr) : TvoCustomEdit(parent) {}

  TDataFormat DataFormat() const { return m_dataFormat; }
  // xdfDate sets the maximum length to 10; the other formats leave it.
  void SetDataFormat(TDataFormat format);
  bool UseDefaultDate() const { return m_useDefaultDate; }
  // True in a date box puts today's date in; a later format change does not.
  void SetUseDefaultDate(bool value);

 protected:
  EditFormat FilterFormat() const override;

 private:
  TDataFormat m_dataFormat = TDataFormat::xdfNormal;
  bool m_useDefaultDate = false;
};

}  // namespace tolvaren
