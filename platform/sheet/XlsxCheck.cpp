/*
 * Reads a written .xlsx back and confirms that it is whole, throwing SheetError with the reason at
 * the first fault. Directory lists the zip's members from its central directory. CheckXlsxWhole
 * then unpacks each member, stored or deflated, and passes every output byte through one take
 * step, which keeps a CRC and a byte count to compare with the directory. Members named .xml or
 * .rels also stream through XmlCharacters and XmlCompleteness. For xl/worksheets/sheet1.xml, the
 * bytes inside sheetData must match the expected rows in length and CRC, and a file without that
 * member fails.
 */
#include "platform/sheet/XlsxCheck.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/files/ReadOnlyFile.h"
#include "platform/sheet/SheetTypes.h"

namespace tolvaren {

namespace {

// The number of bytes read from the file, and unpacked, per step.
constexpr std::size_t kChunk = 1 << 16;

using files::ReadOnlyFile;

// Little-endian fields of zip records, read from bytes the caller has already bounds-checked.
std::uint32_t U16(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0] | (p[1] << 8));
}
std::uint32_t U32(const unsigned char* p) {
  return U16(p) | (U16(p + 2) << 16);
}

bool Space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether a stream of bytes holds only characters XML allows, in UTF-8: no controls but tab
// and line ends, no U+FFFE or U+FFFF, no byte that is not part of a character. A strict reader
// refuses the whole file for one of them.
class XmlCharacters {
 public:
  // Bytes may arrive in any pieces; a character split across two calls is finished by the next
  // one, since c_, left_ and minimum_ carry over. Once broken, the stream stays broken.
  bool Feed(const unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size && !broken_; ++i) Step(data[i]);
    return !broken_;
  }

  // Also false when the stream stops inside a multi-byte character.
  bool Complete() const { return !broken_ && left_ == 0; }

 private:
  void Step(unsigned char b) {
    if (left_ > 0) {
      if ((b & 0xC0) != 0x80) {
        broken_ = true;
        return;
      }
      c_ = (c_ << 6) | (b & 0x3F);
      // When the last continuation byte arrives, the whole code point is tested. A value below
      // minimum_ is an overlong form (such as 0xC0 0x80 for U+0000) and is refused, as are
      // surrogates, values past U+10FFFF, U+FFFE and U+FFFF.
      if (--left_ == 0)
        broken_ = c_ < minimum_ || c_ > 0x10FFFF || (c_ >= 0xD800 && c_ <= 0xDFFF) ||
                  c_ == 0xFFFE || c_ == 0xFFFF;
      return;
    }
    // Below 0x20, ASCII allows only tab, LF and CR.
    if (b < 0x80) {
      broken_ = b < 0x20 && b != '\t' && b != '\n' && b != '\r';
    } else if ((b & 0xE0) == 0xC0) {
      Lead(b & 0x1F, 1, 0x80);
    } else if ((b & 0xF0) == 0xE0) {
      Lead(b & 0x0F, 2, 0x800);
    } else if ((b & 0xF8) == 0xF0) {
      Lead(b & 0x07, 3, 0x10000);
    } else {
      // A stray continuation byte, or a lead byte of 0xF8 or above.
      broken_ = true;
    }
  }

  // Starts a character: keeps the lead byte's payload bits, the number of continuation bytes that
  // must follow, and the smallest code point that length may encode.
  void Lead(std::uint32_t bits, int extra, std::uint32_t minimum) {
    c_ = bits;
    left_ = extra;
    minimum_ = minimum;
  }

  std::uint32_t c_ = 0;
  std::uint32_t minimum_ = 0;
  int left_ = 0;
  bool broken_ = false;
};

// Whether a stream of XML is one complete document: every tag closed by its own name, nothing
// after the root. What a lost block of a temporary file leaves behind fails it. The rows of the
// sheet are compared byte for byte instead: a lost block there can join two rows into text that
// still nests.
class XmlCompleteness {
 public:
  // rows is null for every member but the worksheet, and then no sheetData comparison is made.
  explicit XmlCompleteness(const XlsxRowData* rows) : rows_(rows) {}

  bool Feed(const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size && !broken_;) {
      // While rowsLeft_ counts down, bytes are not parsed as XML but added to crc_. When the
      // expected length is used up, the CRC must match, and parsing resumes at sheetData's closing
      // tag.
      if (rowsLeft_ > 0) {
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(rowsLeft_, size - i));
        crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(data + i), static_cast<uInt>(take));
        rowsLeft_ -= take;
        i += take;
        if (rowsLeft_ == 0 && crc_ != rows_->crc) broken_ = true;
        continue;
      }
      Step(data[i++]);
    }
    return !broken_;
  }

  // Needs the parser back in text, with no open element, the root closed, and, for the worksheet,
  // a sheetData seen.
  bool Complete() const {
    return !broken_ && state_ == State::Text && open_.empty() && rootClosed_ &&
           (!rows_ || rowsSeen_);
  }

 private:
  // The states cover the name after '<', the rest of a tag after its name, a quoted attribute
  // value, a '/' awaiting '>', a closing tag's name and the blanks after it, and a '<?' or '<!'
  // construct.
  enum class State { Text, TagOpen, Name, InTag, Value, SelfClose, EndName, AfterEndName, Special };

  void Step(char c) {
    switch (state_) {
      case State::Text:
        if (c == '<') {
          state_ = State::TagOpen;
          name_.clear();
        } else if (open_.empty() && !Space(c)) {
          broken_ = true;  // text outside the root
        }
        break;
      case State::TagOpen:
        if (c == '?' || c == '!') {
          state_ = State::Special;
        } else if (c == '/') {
          state_ = State::EndName;
        } else if (NameChar(c)) {
          name_ += c;
          state_ = State::Name;
        } else {
          broken_ = true;
        }
        break;
      case State::Name:
        if (NameChar(c))
          name_ += c;
        else
          InTag(c);
        break;
      case State::InTag:
        InTag(c);
        break;
      case State::Value:
        if (c == quote_)
          state_ = State::InTag;
        else if (c == '<')
          broken_ = true;
        break;
      case State::SelfClose:
        if (c != '>') {
          broken_ = true;
          break;
        }
        Opened(true);
        break;
      case State::EndName:
        if (NameChar(c))
          name_ += c;
        else if (Space(c))
          state_ = State::AfterEndName;
        else if (c == '>')
          Closed();
        else
          broken_ = true;
        break;
      case State::AfterEndName:
        if (c == '>')
          Closed();
        else if (!Space(c))
          broken_ = true;
        break;
      // Declarations, processing instructions and comments are skipped up to the first '>' without
      // further checks.
      case State::Special:
        if (c == '>')
          state_ = State::Text;
        else if (c == '<')
          broken_ = true;
        break;
    }
  }

  // Every character that cannot end a name counts as a name character; names are not checked
  // further.
  static bool NameChar(char c) {
    return !Space(c) && c != '/' && c != '>' && c != '<' && c != '=' && c != '"' && c != '\'';
  }

  // Attribute names, '=' and blanks are passed over; only quotes, '/', '>' and a stray '<' change
  // the state.
  void InTag(char c) {
    if (c == '>')
      Opened(false);
    else if (c == '/')
      state_ = State::SelfClose;
    else if (c == '"' || c == '\'') {
      quote_ = c;
      state_ = State::Value;
    } else if (c == '<') {
      broken_ = true;
    } else {
      state_ = State::InTag;
    }
  }

  // Called for the '>' of an opening tag (empty false) or for '/>' (empty true). A second root or
  // a tag without a name breaks the document.
  void Opened(bool empty) {
    state_ = State::Text;
    if (rootClosed_ || name_.empty()) {
      broken_ = true;
      return;
    }
    if (rows_ && name_ == "sheetData" && !rowsSeen_) {
      rowsSeen_ = true;
      // A sheet without rows may have an empty element; one with rows holds them all.
      crc_ = crc32(0, nullptr, 0);
      // An empty sheetData passes only when no row bytes are expected. An open one with none
      // expected still needs the recorded CRC to be that of nothing; otherwise the byte count
      // starts.
      if (empty ? rows_->size != 0 : rows_->size == 0 && crc_ != rows_->crc) {
        broken_ = true;
        return;
      }
      if (!empty) rowsLeft_ = rows_->size;
    }
    if (empty) {
      // A self-closed element with nothing open is the whole root.
      if (open_.empty()) rootClosed_ = true;
    } else {
      open_.push_back(name_);
    }
  }

  void Closed() {
    state_ = State::Text;
    // A closing tag must name the innermost open element.
    if (open_.empty() || open_.back() != name_) {
      broken_ = true;
      return;
    }
    open_.pop_back();
    if (open_.empty()) rootClosed_ = true;
  }

  const XlsxRowData* rows_;
  State state_ = State::Text;
  std::string name_;
  char quote_ = '"';
  std::vector<std::string> open_;
  bool rootClosed_ = false;
  bool rowsSeen_ = false;
  std::uint64_t rowsLeft_ = 0;
  uLong crc_ = 0;
  bool broken_ = false;
};

// One entry of the zip's central directory, with only the fields the check needs.
struct Member {
  std::string name;
  std::uint32_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t packedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t localHeader = 0;
};

// Reads the central directory that the end record points to. It throws SheetError when the
// directory is missing, lies outside the file, or is shorter than its entry count says.
std::vector<Member> Directory(const ReadOnlyFile& file, const std::string& path) {
  const auto broken = [&](const std::string& why) {
    return SheetError("the Excel file " + path + " was not written whole: " + why);
  };
  const std::uint64_t size = file.Size();
  // The end record is 22 bytes plus a comment of at most 65535, so it lies within this many bytes
  // of the end of the file.
  const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(size, 22 + 65535));
  std::vector<unsigned char> end(tail);
  if (tail < 22 || file.Read(size - tail, end.data(), tail) != tail)
    throw broken("no zip directory");
  // Scans backward from the last place a 22-byte record fits, stopping at the first
  // end-of-directory signature it meets.
  std::size_t at = tail - 22 + 1;
  do {
    --at;
  } while (at > 0 && U32(&end[at]) != 0x06054b50);
  if (U32(&end[at]) != 0x06054b50) throw broken("no zip directory");
  // Fields of the end record: total entries at offset 10, directory size at 12, directory offset
  // at 16.
  const std::uint32_t count = U16(&end[at + 10]);
  const std::uint64_t directorySize = U32(&end[at + 12]);
  const std::uint64_t directoryAt = U32(&end[at + 16]);
  if (directoryAt + directorySize > size) throw broken("the zip directory lies outside the file");
  std::vector<unsigned char> directory(static_cast<std::size_t>(directorySize));
  if (file.Read(directoryAt, directory.data(), directory.size()) != directory.size())
    throw broken("the zip directory cannot be read");
  std::vector<Member> members;
  std::size_t p = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Each entry has 46 fixed bytes, then its name, extra field and comment, whose lengths are at
    // offsets 28, 30 and 32; the local header offset is at 42.
    if (p + 46 > directory.size() || U32(&directory[p]) != 0x02014b50)
      throw broken("the zip directory is cut short");
    Member m;
    m.method = U16(&directory[p + 10]);
    m.crc = U32(&directory[p + 16]);
    m.packedSize = U32(&directory[p + 20]);
    m.size = U32(&directory[p + 24]);
    const std::size_t nameLength = U16(&directory[p + 28]);
    const std::size_t skip = nameLength + U16(&directory[p + 30]) + U16(&directory[p + 32]);
    m.localHeader = U32(&directory[p + 42]);
    if (p + 46 + skip > directory.size()) throw broken("the zip directory is cut short");
    m.name.assign(reinterpret_cast<const char*>(&directory[p + 46]), nameLength);
    members.push_back(std::move(m));
    p += 46 + skip;
  }
  return members;
}

}  // namespace

void CheckXlsxWhole(const std::string& path, const XlsxRowData& rows) {
  const auto broken = [&](const std::string& why) {
    return SheetError("the Excel file " + path + " was not written whole: " + why);
  };
  const ReadOnlyFile file(path);
  if (!file.Open()) throw broken("it cannot be read back");
  bool sheetFound = false;
  std::vector<unsigned char> in(kChunk), out(kChunk);
  for (const Member& m : Directory(file, path)) {
    unsigned char local[30];
    if (file.Read(m.localHeader, local, sizeof local) != sizeof local || U32(local) != 0x04034b50)
      throw broken(m.name + " has no header");
    // The data starts after the 30-byte local header and the name and extra lengths given in that
    // header, which may differ from the directory's.
    std::uint64_t at = m.localHeader + 30 + U16(local + 26) + U16(local + 28);
    // Only XML members are parsed; every other member is checked by size and CRC alone.
    const bool xml = m.name.ends_with(".xml") || m.name.ends_with(".rels");
    const bool sheet = m.name == "xl/worksheets/sheet1.xml";
    sheetFound = sheetFound || sheet;
    XmlCompleteness document(sheet ? &rows : nullptr);
    XmlCharacters characters;
    uLong crc = crc32(0, nullptr, 0);
    std::uint64_t produced = 0;
    // Every byte the member produces passes through here, for the checksum and, for XML, for both
    // checks.
    const auto take = [&](const unsigned char* data, std::size_t n) {
      crc = crc32(crc, data, static_cast<uInt>(n));
      produced += n;
      if (xml && !characters.Feed(data, n))
        throw broken(m.name + " holds a character that XML does not allow");
      if (xml && !document.Feed(reinterpret_cast<const char*>(data), n))
        throw broken(m.name + " is not complete");
    };
    std::uint64_t left = m.packedSize;
    // Method 0 stores the bytes as they are; method 8 is raw deflate, hence the negative window
    // bits below.
    if (m.method == 0) {
      while (left > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
        if (file.Read(at, in.data(), n) != n) throw broken(m.name + " is cut short");
        take(in.data(), n);
        at += n;
        left -= n;
      }
    } else if (m.method == 8) {
      z_stream z{};
      if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw broken("no memory to read it back");
      struct End {
        z_stream& z;
        ~End() { inflateEnd(&z); }
      } end{z};
      int rc = Z_OK;
      while (rc != Z_STREAM_END) {
        if (z.avail_in == 0) {
          // The input ran out before the deflate stream ended.
          if (left == 0) throw broken(m.name + " is cut short");
          const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
          if (file.Read(at, in.data(), n) != n) throw broken(m.name + " is cut short");
          at += n;
          left -= n;
          z.next_in = in.data();
          z.avail_in = static_cast<uInt>(n);
        }
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) throw broken(m.name + " does not inflate");
        take(out.data(), out.size() - z.avail_out);
      }
    } else {
      throw broken(m.name + " is stored in an unknown way");
    }
    // The unpacked length and CRC must match the directory's.
    if (produced != m.size || crc != m.crc) throw broken(m.name + " fails its checksum");
    if (xml && !document.Complete()) throw broken(m.name + " is not complete");
    if (xml && !characters.Complete())
      throw broken(m.name + " holds a character that XML does not allow");
  }
  if (!sheetFound) throw broken("it has no sheet");
}

}  // namespace tolvaren
