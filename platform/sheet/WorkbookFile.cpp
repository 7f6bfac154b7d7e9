/*
 * Saves and loads a sheet's content as the program's own workbook file. WriteWorkbook encodes the
 * view, styles, columns, rows and cells, merges, page breaks, drawing objects, selection and
 * optional print setup through Writer into one payload, deflates it and writes a 28-byte header in
 * front of it; ReadWorkbook undoes each step in reverse. Reading loads the whole file into memory
 * and checks the header fields against each other and against the file size. It then inflates the
 * payload with a cap on its growth, checks its CRC-32, and decodes the fields in exactly the order
 * they were written. Reader raises FormatError, with the payload offset, for any value out of its
 * range, so a damaged file fails before any content is returned.
 */
#include "platform/sheet/WorkbookFile.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/sheet/NumberFormat.h"
#include "platform/text/Utf.h"

namespace tolvaren {

namespace {

// The four bytes every workbook file starts with; ReadWorkbook compares them before it reads any
// header field.
constexpr char kMagic[4] = {'T', 'V', 'T', 'S'};
// Version 2 adds the print setup after the selection, 3 its header, footer and report settings;
// each file is written in the lowest version that holds it.
constexpr std::uint16_t kVersion = 3;
// 4 magic + 2 version + 2 flags + 8 payload length + 8 compressed length + 4 CRC; ReadWorkbook
// refuses any file shorter than this.
constexpr std::size_t kHeaderSize = 28;
// 1 GiB, the largest uncompressed payload that is written or accepted; it also bounds how much of
// a file ReadWorkbook will read in.
constexpr std::uint64_t kMaxPayload = 1ULL << 30;

// Deleter for FilePtr, so an open file is closed on every path that throws.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Appends the payload's primitive encodings to one growing string; each method writes what the
// Reader method of the same letter decodes.
class Writer {
 public:
  // Unsigned LEB128: seven bits per byte, low bits first, with the top bit set on every byte but
  // the last. For example, 300 becomes 0xAC 0x02: 300 & 0x7F is 0x2C, which with the flag is 0xAC,
  // and 300 >> 7 leaves 2.
  void V(std::uint64_t v) {
    while (v >= 0x80) {
      out_ += static_cast<char>((v & 0x7F) | 0x80);
      v >>= 7;
    }
    out_ += static_cast<char>(v);
  }
  // Zigzag folds the sign into bit 0 so that small negative numbers stay short: 0 -> 0, -1 -> 1, 1
  // -> 2, -2 -> 3. For a negative v, v >> 63 is all ones, which flips the shifted bits.
  void S(std::int64_t v) {
    V((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
  }
  void B(std::uint8_t b) { out_ += static_cast<char>(b); }
  // The eight bytes of the double in the host's memory order, which Reader::F copies back the same
  // way.
  void F(double d) {
    char buf[8];
    std::memcpy(buf, &d, 8);
    out_.append(buf, 8);
  }
  // The length as a varint, then the bytes as they are, with no terminator.
  void T(std::string_view t) {
    V(t.size());
    out_ += t;
  }
  void Raw(std::string_view t) { out_ += t; }
  std::string& Out() { return out_; }

 private:
  std::string out_;
};

// Decodes a payload from front to back, moving pos_ past each value. Every method checks that the
// bytes it needs remain and otherwise raises FormatError through Fail, so no read runs past in_.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw FormatError("workbook file is corrupt: " + what + " (payload byte " +
                      std::to_string(pos_) + ")");
  }
  // Reads at most ten bytes (shifts 0 to 63); a number whose continuation bits go on longer than
  // that is refused.
  std::uint64_t V() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (pos_ >= in_.size()) Fail("unexpected end of data");
      auto b = static_cast<std::uint8_t>(in_[pos_++]);
      v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    Fail("number too long");
  }
  // Undoes zigzag: bit 0 chooses the sign, so 3 becomes 1 ^ -1 = -2.
  std::int64_t S() {
    std::uint64_t v = V();
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
  }
  // An unsigned value within [lo, hi].
  int Int(std::int64_t lo, std::int64_t hi, const char* what) {
    // v is tested against hi as unsigned first, so a varint with its top bit set is refused before
    // the signed cast. Callers raise lo to demand strictly ascending indices.
    std::uint64_t v = V();
    if (v > static_cast<std::uint64_t>(hi) || static_cast<std::int64_t>(v) < lo)
      Fail(std::string("bad ") + what);
    return static_cast<int>(v);
  }
  // The signed counterpart, for zigzag values such as widths and heights, where -1 means the
  // default.
  int SInt(std::int64_t lo, std::int64_t hi, const char* what) {
    std::int64_t v = S();
    if (v < lo || v > hi) Fail(std::string("bad ") + what);
    return static_cast<int>(v);
  }
  std::uint8_t B() {
    if (pos_ >= in_.size()) Fail("unexpected end of data");
    return static_cast<std::uint8_t>(in_[pos_++]);
  }
  // Only 0 and 1 are flags; any other byte is refused rather than read as true.
  bool Bool() {
    std::uint8_t b = B();
    if (b > 1) Fail("bad flag");
    return b == 1;
  }
  // in_.size() - pos_ cannot underflow, because pos_ never passes in_.size(). NaN and infinities
  // are refused, so every double in a loaded sheet is finite.
  double F() {
    if (in_.size() - pos_ < 8) Fail("unexpected end of data");
    double d;
    std::memcpy(&d, in_.data() + pos_, 8);
    pos_ += 8;
    if (!std::isfinite(d)) Fail("bad number");
    return d;
  }
  // n is compared with the bytes left, not pos_ + n with the size, so a huge length cannot
  // overflow the check. The text is also refused unless it is valid UTF-8.
  std::string T() {
    std::uint64_t n = V();
    if (n > in_.size() - pos_) Fail("text runs past the end");
    std::string s(in_.substr(pos_, n));
    pos_ += n;
    if (!utf::IsValid(s)) Fail("text is not UTF-8");
    return s;
  }
  // A count of items that each take at least minBytes.
  std::size_t Count(std::size_t minBytes) {
    // Dividing the bytes left by minBytes keeps a forged count from driving a huge loop or
    // reservation. With 100 bytes left and minBytes 14, at most 7 items are accepted.
    std::uint64_t n = V();
    if (n > (in_.size() - pos_) / minBytes) Fail("count larger than the data");
    return static_cast<std::size_t>(n);
  }
  // Returns a view into the payload itself, valid only while the payload string lives.
  std::string_view Raw(std::size_t n) {
    if (in_.size() - pos_ < n) Fail("unexpected end of data");
    auto s = in_.substr(pos_, n);
    pos_ += n;
    return s;
  }
  // True only once every byte has been consumed; ReadWorkbook uses it to refuse data after the end
  // mark.
  bool AtEnd() const { return pos_ == in_.size(); }

 private:
  std::string_view in_;
  std::size_t pos_ = 0;
};

// Header integers are written low byte first, to match GetLE.
void PutU16(std::string& s, std::uint16_t v) {
  for (int i = 0; i < 2; ++i) s += static_cast<char>(v >> (8 * i));
}
void PutU32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}
void PutU64(std::string& s, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) s += static_cast<char>(v >> (8 * i));
}
// Reads bytes little-endian starting at offset at. Callers must have checked that the bytes exist,
// as ReadWorkbook does by refusing files shorter than kHeaderSize.
std::uint64_t GetLE(std::string_view s, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(s[at + i])) << (8 * i);
  return v;
}

// zlib's crc32 takes a uInt length, so the data goes in 1 GiB pieces. The running value carries
// across pieces, giving the same CRC as a single call.
std::uint32_t Crc(std::string_view data) {
  uLong crc = crc32(0L, Z_NULL, 0);
  std::size_t done = 0;
  while (done < data.size()) {
    auto n = static_cast<uInt>(std::min<std::size_t>(data.size() - done, 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + done), n);
    done += n;
  }
  return static_cast<std::uint32_t>(crc);
}

// Writes the fields in the order ReadView reads them. The ten booleans share one varint, from bit
// 0 for grid lines up to bit 9 for enter moves down.
void WriteView(Writer& w, const SheetView& v) {
  w.V(v.maxRow);
  w.V(v.maxCol);
  w.V(v.fixedRows);
  w.V(v.fixedCols);
  w.V(v.topRow);
  w.V(v.leftCol);
  unsigned flags = v.showGridLines | v.showZeroValues << 1 | v.allowDesigner << 2 |
                   v.allowDelete << 3 | v.allowEditHeaders << 4 | v.allowFormulas << 5 |
                   v.allowInCellEditing << 6 | v.allowFillRange << 7 | v.allowMoveRange << 8 |
                   v.enterMovesDown << 9;
  w.V(flags);
  // Negative values are written as 0, because the varint holds only unsigned numbers.
  w.V(static_cast<std::uint64_t>(std::max(0, v.showSelections)));
  w.V(static_cast<std::uint64_t>(std::max(0, v.hdrHeight)));
  w.V(static_cast<std::uint64_t>(std::max(0, v.hdrWidth)));
}

// Each field is range-checked as it is read; flags above bit 9 and a showSelections above 2 are
// refused.
SheetView ReadView(Reader& r) {
  SheetView v;
  v.maxRow = r.Int(1, kSheetMaxRows, "MaxRow");
  v.maxCol = r.Int(1, kSheetMaxCols, "MaxCol");
  v.fixedRows = r.Int(0, kSheetMaxRows, "FixedRows");
  v.fixedCols = r.Int(0, kSheetMaxCols, "FixedCols");
  v.topRow = r.Int(1, kSheetMaxRows, "TopRow");
  v.leftCol = r.Int(1, kSheetMaxCols, "LeftCol");
  int flags = r.Int(0, (1 << 10) - 1, "view flags");
  v.showGridLines = flags & 1;
  v.showZeroValues = flags >> 1 & 1;
  v.allowDesigner = flags >> 2 & 1;
  v.allowDelete = flags >> 3 & 1;
  v.allowEditHeaders = flags >> 4 & 1;
  v.allowFormulas = flags >> 5 & 1;
  v.allowInCellEditing = flags >> 6 & 1;
  v.allowFillRange = flags >> 7 & 1;
  v.allowMoveRange = flags >> 8 & 1;
  v.enterMovesDown = flags >> 9 & 1;
  v.showSelections = r.Int(0, 2, "ShowSelections");
  v.hdrHeight = r.Int(0, 32767, "HdrHeight");
  v.hdrWidth = r.Int(0, 32767, "HdrWidth");
  return v;
}

// The lower bounds of row2 and col2 are row1 and col1, so a loaded range is never inverted.
CellRange ReadRange(Reader& r) {
  CellRange c;
  c.row1 = r.Int(1, kSheetMaxRows, "range");
  c.col1 = r.Int(1, kSheetMaxCols, "range");
  c.row2 = r.Int(c.row1, kSheetMaxRows, "range");
  c.col2 = r.Int(c.col1, kSheetMaxCols, "range");
  return c;
}

void WriteRange(Writer& w, const CellRange& c) {
  w.V(c.row1);
  w.V(c.col1);
  w.V(c.row2);
  w.V(c.col2);
}

// Deflates in one call into a buffer of deflateBound's size, which zlib guarantees is enough for
// Z_FINISH to finish at once. The guard calls deflateEnd on every exit. raw fits a uInt because
// WriteWorkbook caps it at kMaxPayload first.
std::string Compress(const std::string& raw) {
  z_stream zs{};
  if (deflateInit(&zs, Z_BEST_SPEED) != Z_OK) throw SheetError("cannot start compression");
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, deflateEnd);
  std::string out(deflateBound(&zs, raw.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  zs.avail_in = static_cast<uInt>(raw.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  if (deflate(&zs, Z_FINISH) != Z_STREAM_END) throw SheetError("compression failed");
  // Trims the buffer to the bytes actually produced.
  out.resize(zs.total_out);
  return out;
}

// Unpacks in steps, so that memory follows what the data really unpacks to, never only what
// the header claims; more than the recorded size is refused as soon as it shows.
std::string Inflate(std::string_view data, std::uint64_t expected) {
  // Every size mismatch throws this same message.
  const auto corrupt = [] {
    return FormatError(
        "workbook file is corrupt: the compressed data does not unpack to the recorded size");
  };
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw FormatError("cannot start decompression");
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, inflateEnd);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  std::string out;
  constexpr std::size_t kStep = 1 << 20;
  int rc = Z_OK;
  while (rc == Z_OK) {
    const std::size_t done = out.size();
    // Each step asks for at most one byte more than is still expected, so an over-long stream
    // shows up as one extra byte instead of growing the buffer. With expected 10 and nothing
    // unpacked yet, the step is 11, and an 11th byte pushes out.size() past 10 and throws.
    const std::size_t step = std::min<std::uint64_t>(kStep, expected - done + 1);
    out.resize(done + step);
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + done);
    zs.avail_out = static_cast<uInt>(step);
    rc = inflate(&zs, Z_NO_FLUSH);
    // Shrinks out back to what inflate actually wrote, so out holds only real output.
    out.resize(done + step - zs.avail_out);
    if (out.size() > expected) throw corrupt();
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;  // the data ends before the stream
  }
  // Success needs the stream's own end, exactly the recorded size, and no compressed bytes left
  // over after it.
  if (rc != Z_STREAM_END || out.size() != expected || zs.avail_in != 0) throw corrupt();
  return out;
}

// zlib's deflate packs at most about 1032 bytes into one; a header claiming more than that of
// its compressed data is damaged, and is refused before anything is unpacked.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

}  // namespace

// Serialises in the documented layout. The whole payload is built in memory and compressed, and
// the file is opened only after both steps succeed, so an encoding error leaves any existing file
// untouched.
void WriteWorkbook(const SheetContent& c, const std::string& path) {
  Writer w;
  WriteView(w, c.view);
  w.V(c.styles.Size());
  for (const auto& s : c.styles.All()) {
    w.B(s.hAlign);
    w.B(s.vAlign);
    // The five style booleans share one byte, from bit 0 for wrap to bit 4 for strike-out;
    // ReadWorkbook refuses a byte above 31.
    w.B(s.wrap | s.bold << 1 | s.italic << 2 | s.underline << 3 | s.strikeOut << 4);
    w.B(s.fontCharset);
    w.V(static_cast<std::uint64_t>(std::max(0, s.fontSize)));
    w.V(s.fontColor);
    w.T(s.fontName);
    w.T(s.numberFormat);
    for (const auto& b : s.borders) {
      w.B(b.style);
      w.V(b.color);
    }
  }
  // Only columns that differ from the default are written: those with a set width (>= 0), hidden
  // ones, or ones with a heading. The count is taken first because it comes before the entries.
  std::size_t colCount = 0;
  for (const auto& d : c.cols) colCount += d.width >= 0 || d.hidden || d.headingSet;
  w.V(colCount);
  for (int i = 0; i < kSheetMaxCols; ++i) {
    const auto& d = c.cols[i];
    if (!(d.width >= 0 || d.hidden || d.headingSet)) continue;
    // Columns are stored 1-based, so ReadWorkbook's strictly ascending check starts at column 1.
    w.V(i + 1);
    w.S(d.width);
    w.B(d.hidden);
    w.B(d.headingSet);
    w.T(d.heading);
  }
  // A row is written when it holds cells or differs from the default by the same tests as a
  // column.
  std::size_t rowCount = 0;
  for (const auto& d : c.rows)
    rowCount += !d.cells.empty() || d.height >= 0 || d.hidden || d.headingSet;
  w.V(rowCount);
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    const auto& d = c.rows[i];
    if (!(!d.cells.empty() || d.height >= 0 || d.hidden || d.headingSet)) continue;
    w.V(i + 1);
    w.S(d.height);
    w.B(d.hidden);
    w.B(d.headingSet);
    w.T(d.heading);
    w.V(d.cells.size());
    // Cells are written in their stored order; ReadWorkbook requires strictly ascending columns
    // within a row.
    for (const auto& cell : d.cells) {
      w.V(cell.col);
      w.B(static_cast<std::uint8_t>(cell.kind));
      w.V(cell.style);
      switch (cell.kind) {
        case CellKind::Number:
          w.F(cell.number);
          break;
        case CellKind::Text:
          w.T(cell.text);
          break;
        case CellKind::Formula:
          // Only the formula's source is kept; ReadWorkbook parses it again on loading.
          w.T(cell.formula->Source());
          break;
        case CellKind::Empty:
          break;
      }
    }
  }
  auto merges = c.merges.All();
  w.V(merges.size());
  for (const auto& m : merges) WriteRange(w, m);
  w.V(c.rowBreaks.size());
  for (int b : c.rowBreaks) w.V(b);
  w.V(c.colBreaks.size());
  for (int b : c.colBreaks) w.V(b);
  w.V(c.nextObjectId);
  w.V(c.objects.size());
  for (const auto& o : c.objects) {
    w.V(o.id);
    w.S(o.kind);
    w.F(o.x1);
    w.F(o.y1);
    w.F(o.x2);
    w.F(o.y2);
    w.T(o.name);
    w.T(o.text);
    w.B(o.selected);
  }
  w.V(c.selection.size());
  for (const auto& s : c.selection) WriteRange(w, s);
  w.V(c.activeRow);
  w.V(c.activeCol);
  // The print section is written only when printSetup is set, and its page texts only when
  // HasPageTexts is true. ReadWorkbook decides which of these to read from the header version
  // alone.
  if (const auto& p = c.printSetup) {
    w.B(p->landscape);
    w.V(static_cast<std::uint64_t>(p->paper));
    w.B(p->hCenter);
    w.B(p->vCenter);
    for (double inches : {p->marginLeft, p->marginRight, p->marginTop, p->marginBottom,
                          p->marginHeader, p->marginFooter})
      w.F(inches);
    w.V(static_cast<std::uint64_t>(p->titleRow1));
    w.V(static_cast<std::uint64_t>(p->titleRow2));
    if (p->HasPageTexts()) {
      w.T(p->header);
      w.T(p->footer);
      w.T(p->reportSettings);
    }
  }
  // The end mark lets ReadWorkbook confirm that decoding stopped exactly where writing did.
  w.Raw("END!");

  const std::string& raw = w.Out();
  if (raw.size() > kMaxPayload) throw SheetError("the sheet is too large for a workbook file");
  std::string packed = Compress(raw);
  std::string header(kMagic, 4);
  // The lowest version that holds the data: 1 without a print setup, 2 with one, and 3 when it
  // also has page texts.
  PutU16(header, !c.printSetup ? 1 : c.printSetup->HasPageTexts() ? 3 : 2);
  // Reserved flags; ReadWorkbook refuses anything but 0.
  PutU16(header, 0);
  PutU64(header, raw.size());
  PutU64(header, packed.size());
  PutU32(header, Crc(raw));

  FilePtr f(std::fopen(path.c_str(), "wb"));
  if (!f) throw SheetError("cannot write the workbook file " + path);
  bool ok = std::fwrite(header.data(), 1, header.size(), f.get()) == header.size() &&
            std::fwrite(packed.data(), 1, packed.size(), f.get()) == packed.size();
  // release() hands the stream to fclose here, so FileCloser does not close it a second time. A
  // failing fclose counts as a failed write, since buffered data may not have reached the file. On
  // failure the partial file is removed, and any error from the removal is ignored.
  ok = std::fclose(f.release()) == 0 && ok;
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    throw SheetError("cannot write the workbook file " + path);
  }
}

// Checks in the order the layout requires: the whole file, the header, the size relations, the
// inflated payload, the CRC, then each section. Any failure throws FormatError, and nothing
// partial is returned.
SheetContent ReadWorkbook(const std::string& path) {
  FilePtr f(std::fopen(path.c_str(), "rb"));
  if (!f) throw FormatError("cannot open the workbook file " + path);
  std::string file;
  char buf[1 << 16];
  // Reading stops with an error as soon as the file grows past the payload cap plus the header,
  // before more of it is held in memory.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f.get())) > 0;) {
    file.append(buf, n);
    if (file.size() > kMaxPayload + kHeaderSize)
      throw FormatError("workbook file " + path + " is too large");
  }
  if (std::ferror(f.get())) throw FormatError("cannot read the workbook file " + path);
  // A file too short for the header, or without the magic, is treated as not a workbook at all.
  if (file.size() < kHeaderSize || std::memcmp(file.data(), kMagic, 4) != 0)
    throw FormatError("\"" + path + "\" is not a workbook of this system (file type 12)");
  auto version = GetLE(file, 4, 2);
  // Version 0 and any version above kVersion are refused. Versions 1 to 3 are read, and each one
  // enables its own sections below.
  if (version == 0 || version > kVersion)
    throw FormatError("workbook file " + path + " has version " + std::to_string(version) +
                      ", which this program cannot read");
  if (GetLE(file, 6, 2) != 0)
    throw FormatError("workbook file " + path + " is corrupt: unknown flags");
  std::uint64_t rawSize = GetLE(file, 8, 8), packedSize = GetLE(file, 16, 8);
  auto crc = static_cast<std::uint32_t>(GetLE(file, 24, 4));
  if (rawSize > kMaxPayload)
    throw FormatError("workbook file " + path + " is corrupt: payload too large");
  // The compressed length must equal the bytes after the header exactly, which catches both a
  // truncated file and appended data.
  if (packedSize != file.size() - kHeaderSize)
    throw FormatError("workbook file " + path + " is truncated or has trailing data");
  // Refuses, before anything is inflated, a payload length that cannot come from that many
  // compressed bytes, allowing 64 bytes of slack.
  if (rawSize > packedSize * kMaxDeflateRatio + 64)
    throw FormatError("workbook file " + path +
                      " is corrupt: it records more data than its compressed part can hold");
  std::string raw = Inflate(std::string_view(file).substr(kHeaderSize), rawSize);
  // The CRC covers the whole payload and is checked before any field is decoded.
  if (Crc(raw) != crc)
    throw FormatError("workbook file " + path + " is corrupt: checksum mismatch");

  Reader r(raw);
  SheetContent c;
  c.view = ReadView(r);
  // Each Count call passes the fewest bytes one item can take, so a count larger than the
  // remaining data fails at once.
  std::size_t styleCount = r.Count(14);
  if (styleCount < 1) r.Fail("no default style");
  // Maps each style's position in the file to the id Intern returns; cells below refer to styles
  // by file position.
  std::vector<std::uint32_t> styleIds;
  for (std::size_t i = 0; i < styleCount; ++i) {
    CellStyle s;
    s.hAlign = r.B();
    s.vAlign = r.B();
    std::uint8_t flags = r.B();
    if (flags > 31) r.Fail("bad style flags");
    s.wrap = flags & 1;
    s.bold = flags >> 1 & 1;
    s.italic = flags >> 2 & 1;
    s.underline = flags >> 3 & 1;
    s.strikeOut = flags >> 4 & 1;
    s.fontCharset = r.B();
    s.fontSize = r.Int(0, 409, "font size");
    s.fontColor = static_cast<std::uint32_t>(r.Int(0, 0xFFFFFF, "font colour"));
    s.fontName = r.T();
    s.numberFormat = r.T();
    if (!numfmt::IsValid(s.numberFormat)) r.Fail("bad number format");
    for (auto& b : s.borders) {
      b.style = r.B();
      b.color = static_cast<std::uint32_t>(r.Int(0, 0xFFFFFF, "border colour"));
    }
    // Style 0 must equal a default-constructed CellStyle.
    if (i == 0 && !(s == CellStyle())) r.Fail("style 0 is not the default");
    styleIds.push_back(c.styles.Intern(s));
  }
  std::size_t colCount = r.Count(5);
  int lastCol = 0;
  for (std::size_t i = 0; i < colCount; ++i) {
    // Each column number must exceed the previous one, so columns are strictly ascending and none
    // repeats; cols is then indexed from 0.
    int col = r.Int(lastCol + 1, kSheetMaxCols, "column");
    lastCol = col;
    auto& d = c.cols[col - 1];
    d.width = r.SInt(-1, 32767, "column width");
    d.hidden = r.Bool();
    d.headingSet = r.Bool();
    d.heading = r.T();
  }
  std::size_t rowCount = r.Count(6);
  int lastRow = 0;
  for (std::size_t i = 0; i < rowCount; ++i) {
    // Rows follow the same strictly ascending rule as columns.
    int row = r.Int(lastRow + 1, kSheetMaxRows, "row");
    lastRow = row;
    RowData& d = c.TouchRow(row);
    d.height = r.SInt(-1, 32767, "row height");
    d.hidden = r.Bool();
    d.headingSet = r.Bool();
    d.heading = r.T();
    std::size_t cellCount = r.Count(3);
    // A row cannot hold more cells than there are columns, which also bounds the reserve below.
    if (cellCount > static_cast<std::size_t>(kSheetMaxCols)) r.Fail("too many cells in a row");
    d.cells.reserve(cellCount);
    int cellCol = 0;
    for (std::size_t k = 0; k < cellCount; ++k) {
      Cell& cell = d.cells.emplace_back();
      // Raising the lower bound to the last column + 1 keeps cell columns strictly ascending, so
      // no column appears twice in a row.
      cellCol = r.Int(cellCol + 1, kSheetMaxCols, "cell column");
      cell.col = static_cast<std::uint16_t>(cellCol);
      std::uint8_t kind = r.B();
      if (kind > 3) r.Fail("bad cell kind");
      cell.kind = static_cast<CellKind>(kind);
      // The number read is a position in the file's style list, translated through styleIds.
      cell.style = styleIds[r.Int(0, static_cast<std::int64_t>(styleCount) - 1, "cell style")];
      switch (cell.kind) {
        case CellKind::Number:
          cell.number = r.F();
          break;
        case CellKind::Text:
          cell.text = r.T();
          break;
        case CellKind::Formula:
          // A parse failure is turned into a FormatError that names the payload position.
          try {
            cell.formula = Formula::Parse(r.T());
          } catch (const SheetError& e) {
            r.Fail(std::string("bad formula: ") + e.what());
          }
          c.dirty = true;
          break;
        case CellKind::Empty:
          // A blank cell in the default style carries nothing, so a file holding one is refused.
          if (cell.style == 0) r.Fail("blank cell without a format");
          break;
      }
    }
  }
  // Each merge must cover more than one cell and must not overlap any merge already read.
  std::size_t mergeCount = r.Count(4);
  for (std::size_t i = 0; i < mergeCount; ++i) {
    CellRange m = ReadRange(r);
    if (m.IsSingleCell()) r.Fail("merged area of one cell");
    if (!c.merges.Intersecting(m).empty()) r.Fail("overlapping merged areas");
    c.merges.Add(m);
  }
  // Reads row breaks, then column breaks, each checked against the limit of its own axis.
  for (auto* breaks : {&c.rowBreaks, &c.colBreaks}) {
    std::size_t n = r.Count(1);
    int limit = breaks == &c.rowBreaks ? kSheetMaxRows : kSheetMaxCols;
    for (std::size_t i = 0; i < n; ++i) breaks->insert(r.Int(1, limit, "page break"));
  }
  // nextObjectId bounds every object id: each id must lie in [1, nextObjectId - 1] and must differ
  // from every id read so far.
  c.nextObjectId = r.Int(1, 1 << 30, "object id");
  std::size_t objectCount = r.Count(37);
  for (std::size_t i = 0; i < objectCount; ++i) {
    DrawingObject o;
    o.id = r.Int(1, c.nextObjectId - 1, "object id");
    for (const auto& other : c.objects)
      if (other.id == o.id) r.Fail("duplicate object id");
    o.kind = r.SInt(-(1 << 20), 1 << 20, "object kind");
    o.x1 = r.F();
    o.y1 = r.F();
    o.x2 = r.F();
    o.y2 = r.F();
    // Coordinates are measured against the sheet's column and row counts. Each object must lie
    // inside the sheet with x2 >= x1 and y2 >= y1.
    if (o.x1 < 0 || o.x2 < o.x1 || o.x2 > kSheetMaxCols || o.y1 < 0 || o.y2 < o.y1 ||
        o.y2 > kSheetMaxRows)
      r.Fail("object outside the sheet");
    o.name = r.T();
    o.text = r.T();
    o.selected = r.Bool();
    c.objects.push_back(std::move(o));
  }
  // At least one selection range is required; clearing first makes the file's ranges the only
  // ones.
  std::size_t selCount = r.Count(4);
  if (selCount < 1) r.Fail("no selection");
  c.selection.clear();
  for (std::size_t i = 0; i < selCount; ++i) c.selection.push_back(ReadRange(r));
  c.activeRow = r.Int(1, kSheetMaxRows, "active row");
  c.activeCol = r.Int(1, kSheetMaxCols, "active column");
  // For version 1, printSetup is left as SheetContent starts it. For version 2, the page texts
  // keep SheetPrintSetup's defaults.
  if (version >= 2) {
    SheetPrintSetup p;
    p.landscape = r.Bool();
    p.paper = r.Int(1, 255, "paper code");
    p.hCenter = r.Bool();
    p.vCenter = r.Bool();
    for (double* inches : {&p.marginLeft, &p.marginRight, &p.marginTop, &p.marginBottom,
                           &p.marginHeader, &p.marginFooter}) {
      *inches = r.F();
      // Margins are in inches and must lie in [0, 200].
      if (*inches < 0 || *inches > 200) r.Fail("bad margin");
    }
    p.titleRow1 = r.Int(0, kSheetMaxRows, "print title row");
    p.titleRow2 = r.Int(0, kSheetMaxRows, "print title row");
    if (version >= 3) {
      p.header = r.T();
      p.footer = r.T();
      p.reportSettings = r.T();
    }
    c.printSetup = p;
  }
  // The end mark must follow the last field with nothing after it, so a payload with extra or
  // missing fields is refused.
  if (r.Raw(4) != "END!" || !r.AtEnd()) r.Fail("bad end mark");
  return c;
}

}  // namespace tolvaren
