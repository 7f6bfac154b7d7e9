#pragma once

#include <string>
#include <string_view>

namespace tolvaren {

// One access to an ini file per call: the file is opened, read or written, and closed. Ini
// files are UTF-8. Sections and keys compare without regard to ASCII case; blanks around keys
// and values, and double or single quotes around a whole value, are not part of it.
class TQXIniUtils {
 public:
  // The default when the file, section or key is missing or the value is no integer; "0x"
  // introduces a hexadecimal value.
  int ReadInteger(const std::string& fileName, std::string_view section, std::string_view ident,
                  int defaultValue) const;
  // Throws TextError for a value that is not valid UTF-8.
  std::string ReadString(const std::string& fileName, std::string_view section,
                         std::string_view ident, std::string_view defaultValue) const;
  // Replaces the key's value, or adds the key (and its section) at the end; every other line
  // stays as it was. The file is replaced as a whole, so a failed write leaves it unchanged.
  // Throws IniFileError when it cannot be written.
  void WriteInteger(const std::string& fileName, std::string_view section, std::string_view ident,
                    int value) const;
};

}  // namespace tolvaren
