/*
 * Implements the character filters and the focus-loss validation of the edit boxes over an
 * EditState value. FilterKey sends each key to the numeric or date filter by format. The date
 * filter may move the caret, type over or append characters, and hand back keys for the caller to
 * post, so that typing digits alone builds a yyyy-MM-dd or yyyy-MM text with its separators.
 * ValidateOnExit then clears numeric texts that do not parse, and completes, clamps or replaces
 * date texts.
 */
#include "controls/edits/EditKeyFilter.h"

#include <limits>

#include <QRegularExpression>
#include <QStringView>

namespace tolvaren {
namespace {

bool IsDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

// Character at 1-based position n, or nothing when the text is shorter.
QChar At(const QString& text, int n) {
  return n >= 1 && n <= text.size() ? text[n - 1] : kNoKey;
}

// Writes position n (1-based); a position past the end is appended, so a short or pasted text
// can never be written beyond its end.
void SetAt(QString& text, int n, QChar c) {
  if (n <= text.size())
    text[n - 1] = c;
  else
    text.append(c);
}

int NumberOr0(QStringView digits) {
  bool ok = false;
  const int v = digits.toInt(&ok);
  return ok ? v : 0;
}

bool IsLeapYearText(const QString& text) {
  bool ok = false;
  const int year = QStringView(text).left(4).toInt(&ok);
  // When the first four characters are not a number, the parse fails and the year counts as no
  // leap year.
  return ok && QDate::isLeapYear(year);
}

KeyOutcome FilterNumeric(bool allowPoint, const EditState& s, QChar key) {
  // A minus passes only with the caret at the start, and then only when it replaces a selection or
  // the text does not already begin with one: with "-5" and the caret at 0 with nothing selected,
  // a second "-" is dropped.
  const bool minusAllowed = key == u'-' && s.selStart == 0 &&
                            (s.selLength > 0 || s.text.isEmpty() || !s.text.startsWith(u'-'));
  if (key == kBackspace || key == kEnter || IsDigit(key) || minusAllowed) return {key, {}};
  // At most one decimal point is allowed. The check covers the whole text, so a point inside a
  // selection about to be replaced still blocks a new one.
  if (allowPoint && key == u'.' && !s.text.contains(u'.')) return {key, {}};
  return {kNoKey, {}};
}

KeyOutcome FilterDate(bool full, EditFlavor flavor, EditState& s, QChar key) {
  QChar k = key;
  int p = s.selStart;
  int len = s.text.size();

  // 1. Backspace over the whole text empties the box.
  if (k == kBackspace && len > 0 && s.selLength == len) {
    s.text.clear();
    s.modified = true;
    s.selStart = 0;
    s.selLength = 0;
    return {k, {}};
  }
  // 2. In the masked box "-" steps over a separator.
  if (flavor == EditFlavor::Masked && k == u'-' && p < len && (p == 4 || (p == 7 && full))) {
    s.selStart = ++p;
    s.selLength = 0;
  }
  // 3. Backspace moves the caret left; it never deletes.
  if (k == kBackspace && p > 0 && s.selLength == 0) s.selStart = --p;
  // 4.
  s.selLength = 0;
  // 5.
  if (k != kEnter && !IsDigit(k)) return {kNoKey, {}};

  const auto month = [&s] { return NumberOr0(QStringView(s.text).mid(5, 2)); };
  // 6. At a separator position the separator is added and the key comes back as a new press.
  if (p == len && (p == 4 || (p == 7 && full))) {
    KeyOutcome out{kNoKey, {}};
    s.text.append(u'-');
    s.modified = true;
    // A first month digit above 1, or a first day digit above 3, cannot stand, so a 0 is posted
    // first: typing 5 at the end of "2024" gives "2024-" and posts "05". A day starting with 3 in
    // February becomes 2.
    if ((p == 4 && k > u'1') || (p == 7 && k > u'3'))
      out.posted.append(u'0');
    else if (p == 7 && k == u'3' && month() == 2)
      k = u'2';
    if (k != kEnter) out.posted.append(k);
    s.selStart = s.text.size();
    return out;
  }
  // 7. Position rules.
  if (p == 5 && k > u'1' && len == 5) {
    s.text.append(u'0');
    s.modified = true;
    s.selStart = s.text.size();
  } else if (p == 6 && k > u'2' && len > 5 && At(s.text, 6) > u'0') {
    k = u'2';
  } else if (p == 6 && k == u'0' && len > 5 && At(s.text, 6) == u'0') {
    k = u'1';
  } else if (full && p == 8 && k > u'3' && len == 8) {
    s.text.append(u'0');
    s.modified = true;
    s.selStart = s.text.size();
  } else if (full && p == 8 && k == u'3' && month() == 2) {
    k = u'2';
  } else if (full && p == 9 && len > 8 && At(s.text, 9) > u'1') {
    if (QStringView(s.text).mid(5, 2) == u"02" && !IsLeapYearText(s.text) && k > u'8') k = u'8';
    if (At(s.text, 9) == u'3') {
      const int m = month();
      const bool longMonth = m == 1 || m == 3 || m == 5 || m == 7 || m == 8 || m == 10 || m == 12;
      if (longMonth && k > u'1')
        k = u'1';
      else if (!longMonth && k > u'0')
        k = u'0';
    }
  }
  // The rules above may have appended characters, so the caret and length are read again before
  // the type-over step.
  p = s.selStart;
  len = s.text.size();
  // 8. Type-over inside the text.
  if (k == kEnter || p >= len) return {k, {}};
  // A caret before a separator writes past it: caret 4 in "2024-05-10" overwrites position 6, the
  // first month digit.
  int n = (p == 4 || (p == 7 && full)) ? p + 2 : p + 1;
  // A first month digit above 1 becomes 0 followed by the digit, as on the appending path; a first
  // day digit above 3 is handled the same way.
  if (n == 6 && k > u'1') {
    SetAt(s.text, 6, u'0');
    n = 7;
  } else if (full && n == 9 && k > u'3') {
    SetAt(s.text, 9, u'0');
    n = 10;
  }
  SetAt(s.text, n, k);
  s.modified = true;
  // The caret stops after the written character, clamped to the text's length.
  s.selStart = std::min<int>(n, s.text.size());
  return {kNoKey, {}};
}

bool ParseShortDate(const QString& text, QDate* date) {
  // Year, month and day must have one to four, one or two, and one or two digits, and together
  // form a valid QDate: "2023-02-29" fails.
  static const QRegularExpression re(QStringLiteral("^(\\d{1,4})-(\\d{1,2})-(\\d{1,2})$"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return false;
  const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!d.isValid()) return false;
  *date = d;
  return true;
}

// Year clamp of both boxes; the rest of the text stays as typed.
QString ClampYear(const QString& text, int year) {
  // A year below 1901 becomes 1901 and a year above 3000 becomes 2999; a year of exactly 3000 is
  // kept.
  if (year < 1901) return QStringLiteral("1901") + text.mid(4);
  if (year > 3000) return QStringLiteral("2999") + text.mid(4);
  return text;
}

QString Complete(const QString& text, const QString& tmpl) {
  // A short text takes the template's tail from its own length on: "2024-0" with "2002-01-01"
  // gives "2024-01-01". Texts of 10 or more characters stay as they are.
  return text.size() < 10 ? text + tmpl.mid(text.size()) : text;
}

}  // namespace

KeyOutcome FilterKey(EditFormat format, EditFlavor flavor, EditState& state, QChar key) {
  switch (format) {
    case EditFormat::Normal:
      return {key, {}};
    case EditFormat::Integer:
      return FilterNumeric(false, state, key);
    case EditFormat::Number:
      return FilterNumeric(true, state, key);
    case EditFormat::Date:
      return FilterDate(true, flavor, state, key);
    case EditFormat::DateYYYYMM:
      return FilterDate(false, flavor, state, key);
  }
  return {key, {}};
}

// Returns false and leaves the state untouched unless the whole non-empty text is selected.
bool FilterDeleteKey(EditState& state) {
  if (state.text.isEmpty() || state.selLength != state.text.size()) return false;
  state.text.clear();
  state.selStart = state.selLength = 0;
  state.modified = true;
  return true;
}

bool IsIntegerText(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^[+-]?\\d+$"));
  if (!re.match(text).hasMatch()) return false;
  bool ok = false;
  const qlonglong v = text.toLongLong(&ok);
  // The pattern admits any number of digits; the 64-bit parse then rejects values outside int, so
  // "2147483648" fails.
  return ok && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

bool IsFloatText(const QString& text) {
  static const QRegularExpression re(
      QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
  return re.match(text).hasMatch();
}

QString FormatShortDate(const QDate& date) {
  return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString NormalizeDatePlain(const QString& text, const QDate& today, bool* changed) {
  const QString full = Complete(text, QStringLiteral("2002-01-01"));
  QDate d;
  if (!ParseShortDate(full, &d)) {
    *changed = true;
    return FormatShortDate(today);
  }
  *changed = full.size() != text.size();
  return ClampYear(full, d.year());
}

QString NormalizeDateMasked(const QString& text, bool yearMonth, const QDate& today) {
  QString tmpl = QStringLiteral("2002-01-01");
  // A lone month digit above 0 completes to a month ending in 0: "2024-1" becomes "2024-10-01"
  // rather than "2024-11-01". A lone day digit works the same way: "2024-05-2" becomes
  // "2024-05-20".
  if (text.size() == 6 && At(text, 6) > u'0')
    tmpl = QStringLiteral("2002-00-01");
  else if (text.size() == 9 && At(text, 9) > u'0')
    tmpl = QStringLiteral("2002-01-00");
  QString full = Complete(text, tmpl);
  QDate d;
  full = ParseShortDate(full, &d) ? ClampYear(full, d.year()) : FormatShortDate(today);
  // The year-month format keeps only "yyyy-MM" of the completed text.
  return yearMonth ? full.left(7) : full;
}

void ValidateOnExit(EditFormat format, EditFlavor flavor, EditState& state, const QDate& today) {
  // An empty text is left empty in every format.
  if (state.text.isEmpty()) return;
  switch (format) {
    case EditFormat::Normal:
      return;
    case EditFormat::Integer:
    case EditFormat::Number: {
      const bool ok =
          format == EditFormat::Integer ? IsIntegerText(state.text) : IsFloatText(state.text);
      if (!ok) {
        state.text.clear();
        state.modified = true;
      }
      return;
    }
    case EditFormat::Date:
    case EditFormat::DateYYYYMM:
      if (flavor == EditFlavor::Plain) {
        bool changed = false;
        state.text = NormalizeDatePlain(state.text, today, &changed);
        if (changed) state.modified = true;
      } else {
        state.text = NormalizeDateMasked(state.text, format == EditFormat::DateYYYYMM, today);
        // The masked box always marks the text modified, even when normalising left it unchanged.
        state.modified = true;
      }
      return;
  }
}

}  // namespace tolvaren
