#pragma once

#include <QChar>
#include <QDate>
#include <QString>

namespace tolvaren {

// The data formats of both edit boxes. The plain box (TvoEdit2) knows the first four; the
// masked box (TQXEdit) also knows the year-month date.
enum class EditFormat { Normal, Integer, Number, Date, DateYYYYMM };

// Which box runs the filter: they differ in small points (the masked box lets "-" step over a
// separator and normalises dates with other templates).
enum class EditFlavor { Plain, Masked };

// What the filter sees of a single-line edit. selStart is the caret when nothing is selected.
struct EditState {
  QString text;
  int selStart = 0;
  int selLength = 0;
  bool modified = false;
};

inline constexpr QChar kNoKey{u'\0'};
inline constexpr QChar kBackspace{u'\b'};
inline constexpr QChar kEnter{u'\r'};

// The result of one key: the key to leave to the edit (kNoKey when discarded) and the
// characters to post back to the edit as new key presses, in order.
struct KeyOutcome {
  QChar key;
  QString posted;
};

// The character filter of a format. It may change the state (caret, selection, text) before the
// key is left to the edit, which then inserts it the usual way (replacing a selection, stopped by
// the maximum length).
KeyOutcome FilterKey(EditFormat format, EditFlavor flavor, EditState& state, QChar key);

// The Delete key in the date formats: clears a wholly selected text; the key itself never
// reaches the edit. Returns true when the text was cleared.
bool FilterDeleteKey(EditState& state);

// Text tests of the exit validation: a whole 32-bit integer with an optional sign, and a
// decimal floating-point number with an optional exponent (blanks around it allowed).
bool IsIntegerText(const QString& text);
bool IsFloatText(const QString& text);

// The validation when the box loses focus. today gives the date for texts that are no date.
void ValidateOnExit(EditFormat format, EditFlavor flavor, EditState& state, const QDate& today);

// The date completion and clamping of each box (the text must not be empty).
QString NormalizeDatePlain(const QString& text, const QDate& today, bool* changed);
QString NormalizeDateMasked(const QString& text, bool yearMonth, const QDate& today);

// "yyyy-MM-dd", the module's short date format.
QString FormatShortDate(const QDate& date);

}  // namespace tolvaren
