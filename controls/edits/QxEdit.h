#pragma once

#include <QString>
#include <QWidget>

#include "controls/edits/FramedLineEdit.h"

namespace tolvaren {

// The message of a failed mask validation (two blanks after the full stop).
inline constexpr const char* kMaskInvalidMessage = "输入的值无效.  按 ESC 放弃！";

// The masked framed edit. EditMask takes a Qt input mask; with a mask the box is a plain masked
// edit and the data formats do not filter.
class TQXCustomMaskEdit : public FramedLineEdit {
  Q_OBJECT
 public:
  explicit TQXCustomMaskEdit(QWidget* parent = nullptr);

  // These take effect at once where they concern the current look.
  void SetFrameBorders(TSides sides);
  void SetFrameStyleFocus(TFrameStyle style);
  void SetFrameStyleLostFocus(TFrameStyle style);

  QString EditMask() const { return inputMask(); }
  void SetEditMask(const QString& mask) { setInputMask(mask); }

  // Beeps and raises ControlError with kMaskInvalidMessage when the text does not fill the mask.
  void ValidateEdit();

 signals:
  // Leaving the box with text that does not fill the mask: the focus stays in the box.
  void validationFailed(const QString& message);

 protected:
  EditFormat FilterFormat() const override { return EditFormat::Normal; }
  EditFlavor Flavor() const override { return EditFlavor::Masked; }
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QString m_textAtEnter;
  // The focus comes back after a failed validation: that is no new enter.
  bool m_refocusing = false;
};

enum class TEditDataFormat { edfNormal, edfInteger, edfNumber, edfDate, edfDateYYYYMM };

class TQXEdit : public TQXCustomMaskEdit {
  Q_OBJECT
 public:
  explicit TQXEdit(QWidget* parent = nullptr) : TQXCustomMaskEdit(parent) {}

  TEditDataFormat DataFormat() const { return m_dataFormat; }
  // Without a mask the date formats set the maximum length (10, or 7 for year-month).
  void SetDataFormat(TEditDataFormat format);
  bool UseDefaultDate() const { return m_useDefaultDate; }
  void SetUseDefaultDate(bool value);

 protected:
  EditFormat FilterFormat() const override;

 private:
  TEditDataFormat m_dataFormat = TEditDataFormat::edfNormal;
  bool m_useDefaultDate = false;
};

}  // namespace tolvaren
