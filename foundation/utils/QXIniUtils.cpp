/*
 * Reads and writes single values in an INI file. Load reads the whole file into lines, Locate
 * finds the section and key, and a write edits the line list and writes the whole file back.
 * Section and key names match ignoring ASCII case and surrounding blanks or tabs. The BOM,
 * line-end style and final line end found on load are kept on write. A missing file, section or
 * key reads as the caller's default.
 */
#include "foundation/utils/QXIniUtils.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "foundation/texts/NumberText.h"
#include "foundation/utils/UtilsError.h"
#include "platform/files/WholeFile.h"
#include "platform/text/Ascii.h"
#include "platform/text/Blanks.h"
#include "platform/text/Utf.h"

namespace tolvaren {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The file's lines without their line ends; remembers the line end it uses.
struct IniText {
  // Either the UTF-8 byte order mark found at the start or empty. It is written back first.
  std::string bom;
  std::vector<std::string> lines;
  std::string lineEnd = "\n";
  // Whether the last line had a line end. An empty file counts as having one.
  bool finalLineEnd = true;
};

std::optional<IniText> Load(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  std::string_view text = buffer.view();
  IniText ini;
  if (text.starts_with(kBom)) {
    ini.bom = kBom;
    text.remove_prefix(kBom.size());
  }
  // A single "\r\n" anywhere makes every written line end in "\r\n", so a file with mixed line
  // ends becomes uniform.
  if (text.find("\r\n") != std::string_view::npos) ini.lineEnd = "\r\n";
  ini.finalLineEnd = text.empty() || text.back() == '\n' || text.back() == '\r';
  std::size_t start = 0;
  // Lines are split at '\n' and a trailing '\r' is dropped. "a\nb\n" gives two lines, not a third
  // empty one, and finalLineEnd records the ending.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ini.lines.emplace_back(line);
    start = end + 1;
  }
  return ini;
}

// Section name when the line is a section header.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = TrimBlanks(line, kSpacesTabs);
  // "[abc" without ']' is not a header, and text after ']' is ignored, so "[Main] ; note" names
  // Main.
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return TrimBlanks(line.substr(1, close - 1), kSpacesTabs);
}

// Key and raw value when the line is a key line.
bool KeyOf(std::string_view line, std::string_view& key, std::string_view& value) {
  const std::string_view trimmed = TrimBlanks(line, kSpacesTabs);
  if (trimmed.empty() || trimmed.front() == ';') return false;
  // The split is at the first '=', so "a = b = c" gives key "a" and value "b = c".
  const std::size_t equal = line.find('=');
  if (equal == std::string_view::npos) return false;
  key = TrimBlanks(line.substr(0, equal), kSpacesTabs);
  value = TrimBlanks(line.substr(equal + 1), kSpacesTabs);
  return true;
}

struct Place {
  std::optional<std::size_t> keyLine;      // the key's line
  std::optional<std::size_t> sectionLine;  // the section header
  // This is where a new key is inserted: after the section's last non-blank line, so blank lines
  // before the next section stay after the new key.
  std::size_t sectionEnd = 0;              // after the section's last non-blank line
};

Place Locate(const IniText& ini, std::string_view section, std::string_view ident) {
  Place place;
  bool inSection = false;
  for (std::size_t i = 0; i < ini.lines.size(); ++i) {
    if (const auto name = SectionOf(ini.lines[i])) {
      // Only the first matching section is searched; the scan stops at the next header, so a key
      // in a repeated later [Section] is not found.
      if (inSection) break;
      inSection = ascii::EqualsNoCase(*name, TrimBlanks(section, kSpacesTabs));
      if (inSection) {
        place.sectionLine = i;
        place.sectionEnd = i + 1;
      }
      continue;
    }
    if (!inSection) continue;
    // Comment lines count as content, so a new key goes after a trailing comment of the section.
    if (!TrimBlanks(ini.lines[i], kSpacesTabs).empty()) place.sectionEnd = i + 1;
    std::string_view key, value;
    if (KeyOf(ini.lines[i], key, value) &&
        ascii::EqualsNoCase(key, TrimBlanks(ident, kSpacesTabs))) {
      place.keyLine = i;
      return place;
    }
  }
  return place;
}

std::optional<std::string> ReadValue(const std::string& fileName, std::string_view section,
                                     std::string_view ident) {
  const auto ini = Load(fileName);
  if (!ini) return std::nullopt;
  const Place place = Locate(*ini, section, ident);
  if (!place.keyLine) return std::nullopt;
  std::string_view key, value;
  KeyOf(ini->lines[*place.keyLine], key, value);
  // One pair of matching quotes is removed: "'a b'" gives a b, while "\"abc'" is kept whole.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

}  // namespace

int TQXIniUtils::ReadInteger(const std::string& fileName, std::string_view section,
                             std::string_view ident, int defaultValue) const {
  const auto value = ReadValue(fileName, section, ident);
  if (!value) return defaultValue;
  // Hexadecimal form: "0x" followed by 1 to 8 hex digits. "0xFFFFFFFF" converts to -1 through the
  // unsigned value. "0x" alone falls through to TryStrToInt.
  if (value->size() > 2 && (*value)[0] == '0' && ((*value)[1] == 'x' || (*value)[1] == 'X')) {
    const std::string digits = value->substr(2);
    if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos ||
        digits.size() > 8)
      return defaultValue;
    return static_cast<int>(std::stoul(digits, nullptr, 16));
  }
  return TryStrToInt(*value).value_or(defaultValue);
}

std::string TQXIniUtils::ReadString(const std::string& fileName, std::string_view section,
                                    std::string_view ident, std::string_view defaultValue) const {
  const auto value = ReadValue(fileName, section, ident);
  if (!value) return std::string(defaultValue);
  // A value that is not valid UTF-8 throws TextError rather than returning the default.
  if (!utf::IsValid(*value))
    throw TextError("配置文件 " + fileName + " 中 [" + std::string(section) + "] " +
                    std::string(ident) + " 的值不是 UTF-8 文本");
  return *value;
}

void TQXIniUtils::WriteInteger(const std::string& fileName, std::string_view section,
                               std::string_view ident, int value) const {
  // A missing or unreadable file starts from an empty IniText, so a new file uses "\n" line ends
  // and no BOM.
  IniText ini = Load(fileName).value_or(IniText{});
  // The key is written trimmed, with no blanks around '='. An existing line's spacing and quoting
  // are replaced.
  const std::string line =
      std::string(TrimBlanks(ident, kSpacesTabs)) + "=" + std::to_string(value);
  const Place place = Locate(ini, section, ident);
  if (place.keyLine) {
    ini.lines[*place.keyLine] = line;
  } else if (place.sectionLine) {
    ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(place.sectionEnd), line);
  } else {
    // A blank line separates the new section from existing text unless the last line is already
    // blank.
    if (!ini.lines.empty() && !TrimBlanks(ini.lines.back(), kSpacesTabs).empty())
      ini.lines.emplace_back();
    ini.lines.push_back("[" + std::string(TrimBlanks(section, kSpacesTabs)) + "]");
    ini.lines.push_back(line);
    ini.finalLineEnd = true;
  }

  std::string text = ini.bom;
  for (std::size_t i = 0; i < ini.lines.size(); ++i) {
    text += ini.lines[i];
    // The last line gets a line end only when the loaded file had one or a new section was added.
    if (i + 1 < ini.lines.size() || ini.finalLineEnd) text += ini.lineEnd;
  }

  // The old file stays whole on failure.
  try {
    files::WriteWholeStreamed(fileName, [&](files::StreamedFile& out) { out << text; });
  } catch (const std::exception& e) {
    // Any std::exception from the write becomes an IniFileError that names the file and carries
    // the cause's text.
    throw IniFileError("无法写入配置文件 " + fileName + ": " + e.what());
  }
}

}  // namespace tolvaren
