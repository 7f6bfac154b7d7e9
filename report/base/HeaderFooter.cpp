#include "report/base/HeaderFooter.h"

#include <algorithm>

#include "foundation/utils/TextOps.h"

namespace tolvaren {

namespace {

std::string Key(std::string_view prefix, std::string_view field) {
  return std::string(prefix) + std::string(field);
}

// The stored form ends every line with CR LF, as the block's string list always wrote it, so
// that a last empty line, and a block of one empty line, survive a write and a read. Only
// CR LF ends a line: a bare CR or LF is part of the line's text. A text without a final CR LF
// (written before) still reads its last line.
std::string StoredLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text.append(line).append("\r\n");
  return text;
}

}  // namespace

std::string THeaderFooter::GetText() const {
  std::string text;
  for (std::size_t i = 0; i < Strings.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += Strings[i];
  }
  return text;
}

void THeaderFooter::LoadFromText(std::string_view prefix, const TvoStringVar& text) {
  const ReportFont defaults;
  Strings = textops::SplitCrLfLines(text.GetStr(Key(prefix, "Str"), ""));
  Font.name = text.GetStr(Key(prefix, "FontName"), defaults.name);
  Font.size =
      std::clamp(text.GetInt(Key(prefix, "FontSize"), defaults.size), kMinFontSize, kMaxFontSize);
  Font.color = text.GetInt(Key(prefix, "FontColor"), defaults.color);
  Font.bold = text.GetBool(Key(prefix, "FontBold"), false);
  Font.italic = text.GetBool(Key(prefix, "FontItalic"), false);
  Font.underline = text.GetBool(Key(prefix, "FontUnderline"), false);
  Font.strikeOut = text.GetBool(Key(prefix, "FontStrikeOut"), false);
}

void THeaderFooter::SaveToText(std::string_view prefix, TvoStringVar& text) const {
  text.SetStr(Key(prefix, "Str"), StoredLines(Strings));
  text.SetStr(Key(prefix, "FontName"), Font.name);
  text.SetInt(Key(prefix, "FontSize"), Font.size);
  text.SetInt(Key(prefix, "FontColor"), Font.color);
  text.SetBool(Key(prefix, "FontBold"), Font.bold);
  text.SetBool(Key(prefix, "FontItalic"), Font.italic);
  text.SetBool(Key(prefix, "FontUnderline"), Font.underline);
  text.SetBool(Key(prefix, "FontStrikeOut"), Font.strikeOut);
}

}  // namespace tolvaren
