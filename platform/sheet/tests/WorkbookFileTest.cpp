/*
 * Tests that a sheet written as a workbook file reads back unchanged, that damaged or unknown
 * files are refused without touching the sheet, and that Excel and HTML exports hold what the
 * sheet shows. Describe flattens a whole sheet into text, so one string comparison covers every
 * stored fact, and FillRandom builds a seeded random sheet to feed it. Repack and Unpack take
 * apart and rebuild the file's compressed part, so damage can be placed behind a correct checksum.
 * The Excel and HTML tests run Python reader scripts through ReadBack and search the lines those
 * scripts print. Each test works inside a TempDir that is removed when it ends.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "platform/sheet/CellFormat.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/WorkbookFile.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;

// Owns a uniquely named folder under the system temp folder for one test; the destructor deletes
// it together with everything written into it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern has to be a writable buffer
    // ending in those six characters; data() of a non-const string gives one.
    std::string pattern = (fs::temp_directory_path() / "sheet-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    // The error_code overload keeps remove_all from throwing inside a destructor, where an
    // exception during unwinding would end the program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // Only joins the folder and the name; nothing is created until a test writes to the path.
  std::string File(const std::string& name) const { return (fs::path(path_) / name).string(); }

 private:
  std::string path_;
};

// Binary mode keeps every byte as stored. A file that cannot be opened yields an empty string,
// because the stream iterator then starts at its end.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Creates or truncates the file and writes the bytes exactly, with no line-ending translation.
void WriteAll(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

// Everything a workbook file must carry, as text, so two sheets compare in one assertion.
std::string Describe(const TF1Book6& s) {
  std::ostringstream o;
  const SheetContent& c = s.Content();
  const SheetView& v = s.View();
  // The boolean flags are streamed with no separators, so each shows as one digit; fields whose
  // width varies keep a space between them so neighbours cannot run together.
  o << "view " << v.maxRow << ' ' << v.maxCol << ' ' << v.fixedRows << ' ' << v.fixedCols << ' '
    << v.topRow << ' ' << v.leftCol << ' ' << v.showGridLines << v.showZeroValues << v.allowDesigner
    << v.allowDelete << v.allowEditHeaders << v.allowFormulas << v.allowInCellEditing
    << v.allowFillRange << v.allowMoveRange << v.enterMovesDown << ' ' << v.showSelections << ' '
    << v.hdrHeight << ' ' << v.hdrWidth << '\n';
  // Rows are printed numbered from 1 while c.rows is indexed from 0, hence r + 1 here and in
  // EntryAt below.
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    const RowData& d = c.rows[r];
    // A row line appears only when the row differs from its default: a negative height counts as
    // unset, so a height explicitly set to 0 still prints.
    if (d.height >= 0 || d.hidden || d.headingSet)
      o << "row " << r + 1 << ' ' << d.height << ' ' << d.hidden << ' ' << d.headingSet << d.heading
        << '\n';
    for (const Cell& cell : d.cells) {
      // Each style is printed resolved through the style table rather than as its index, so two
      // files that number their styles differently still compare equal when every cell looks the
      // same.
      const CellStyle& st = c.styles.Get(cell.style);
      o << "cell " << r + 1 << ',' << cell.col << ' ' << int(cell.kind) << ' '
        << s.EntryAt(int(r + 1), cell.col);
      // hexfloat prints the double's exact bits, so a number that changed only in its last bit
      // still differs; defaultfloat resets the stream for the integer and text fields after it.
      if (cell.kind == CellKind::Number)
        o << ' ' << std::hexfloat << cell.number << std::defaultfloat;
      o << " | " << int(st.hAlign) << int(st.vAlign) << st.wrap << st.bold << st.italic
        << st.underline << st.strikeOut << ' ' << int(st.fontCharset) << ' ' << st.fontSize << ' '
        << st.fontColor << ' ' << st.fontName << ' ' << st.numberFormat;
      for (const auto& b : st.borders) o << ' ' << int(b.style) << '/' << b.color;
      o << '\n';
    }
  }
  // Every column up to kSheetMaxCols is checked, not only columns holding cells; c.cols is indexed
  // from 0.
  for (int col = 1; col <= kSheetMaxCols; ++col) {
    const ColData& d = c.cols[col - 1];
    if (d.width >= 0 || d.hidden || d.headingSet)
      o << "col " << col << ' ' << d.width << ' ' << d.hidden << ' ' << d.headingSet << d.heading
        << '\n';
  }
  // Merged areas are sorted by their top-left corner, so the comparison does not depend on the
  // order All() returns them in.
  auto merges = c.merges.All();
  std::sort(merges.begin(), merges.end(), [](const CellRange& a, const CellRange& b) {
    return std::tie(a.row1, a.col1) < std::tie(b.row1, b.col1);
  });
  for (const auto& m : merges)
    o << "merge " << m.row1 << ',' << m.col1 << ':' << m.row2 << ',' << m.col2 << '\n';
  // Breaks, objects and selection ranges are printed in stored order, so that order must survive a
  // round trip as well.
  for (int b : c.rowBreaks) o << "rowbreak " << b << '\n';
  for (int b : c.colBreaks) o << "colbreak " << b << '\n';
  for (const auto& ob : c.objects)
    o << "object " << ob.id << ' ' << ob.kind << ' ' << ob.x1 << ' ' << ob.y1 << ' ' << ob.x2 << ' '
      << ob.y2 << ' ' << ob.name << '|' << ob.text << '|' << ob.selected << '\n';
  // The next object id is part of the comparison, so a read sheet must hand out the same id for
  // its next object as the sheet that was written.
  o << "next object " << c.nextObjectId << '\n';
  for (const auto& r : c.selection)
    o << "sel " << r.row1 << ',' << r.col1 << ':' << r.row2 << ',' << r.col2 << '\n';
  o << "active " << c.activeRow << ',' << c.activeCol << '\n';
  return o.str();
}

// A random sheet: texts (Chinese, digits kept as text, line breaks), numbers, formulas, formats,
// merges, sizes, breaks, objects and view flags.
void FillRandom(TF1Book6& s, unsigned seed) {
  // A fixed seed gives the same sheet on every run with the same standard library, so a failing
  // seed can be rerun alone.
  std::mt19937 rng(seed);
  // Both ends are inclusive: pick(0, 1) serves as a coin toss, and pick(0, 2) == 0 as a
  // one-in-three chance.
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char* words[] = {"张三",         "abc", "0012",    "110105194912310021",
                         "line1\nline2", "",    "x\"y<z>", "人员管理"};
  const char* formats[] = {"", "0.00", "#,##0", "@", "yyyy-mm-dd", "0%", "[Red]0.0"};
  const char* fonts[] = {"宋体", "黑体", "Arial"};
  // Cells land within at most 80 rows and 30 columns; sizes, breaks and view settings further down
  // use wider ranges of their own.
  int rows = pick(1, 80), cols = pick(1, 30);
  for (int n = pick(0, 300); n > 0; --n) {
    int r = pick(1, rows), c = pick(1, cols);
    // Five outcomes: text, number and formula each come one time in five, and the default branch
    // (3 or 4) formats the selection two times in five.
    switch (pick(0, 4)) {
      case 0:
        s.SetText(r, c, words[pick(0, 7)]);
        break;
      case 1:
        // ldexp(m, e) is m times 2 to the e, so each value is an exact double: m = 3 and e = -2
        // give 0.75. That lets the hexfloat comparison in Describe demand identical bits.
        s.SetNumber(r, c, std::ldexp(static_cast<double>(pick(-1000000, 1000000)), pick(-20, 20)));
        break;
      case 2:
        // The formula adds the sum of A1 through B1..B9 to row 2 of a column from 1 to 5 written
        // in letters.
        s.SetFormula(r, c,
                     "SUM(A1:B" + std::to_string(pick(1, 9)) + ")+" +
                         formula::ColumnLetters(pick(1, 5)) + "2");
        break;
      default: {
        // The selection covers up to 4 by 4 cells from (r, c), clamped to the sheet's limits;
        // ApplyFormat then works on that selection.
        s.SetSelection(r, c, std::min(kSheetMaxRows, r + pick(0, 3)),
                       std::min(kSheetMaxCols, c + pick(0, 3)));
        // Each field is set only on some draws, so every format carries a random subset of
        // properties and the style table receives many distinct combinations.
        CellFormat f;
        if (pick(0, 1)) f.hAlign.Set(pick(1, 4));
        if (pick(0, 1)) f.vAlign.Set(pick(1, 3));
        if (pick(0, 1)) f.wrap.Set(pick(0, 1));
        if (pick(0, 1)) f.bold.Set(pick(0, 1));
        if (pick(0, 1)) f.italic.Set(true);
        if (pick(0, 2) == 0) f.underline.Set(true);
        if (pick(0, 2) == 0) f.strikeOut.Set(true);
        if (pick(0, 1)) f.fontName.Set(fonts[pick(0, 2)]);
        if (pick(0, 1)) f.fontSize.Set(pick(6, 30));
        if (pick(0, 1)) f.fontColor.Set(static_cast<std::uint32_t>(pick(0, 0xFFFFFF)));
        if (pick(0, 1)) f.numberFormat.Set(formats[pick(0, 6)]);
        // Six border indexes, four non-negative and two negative, each get a style from 0 to 2 and
        // a random color one time in three.
        for (int side : {0, 1, 2, 3, -1, -2})
          if (pick(0, 2) == 0) {
            f.Border(side).style.Set(pick(0, 2));
            f.Border(side).color.Set(static_cast<std::uint32_t>(pick(0, 0xFFFFFF)));
          }
        // The merge field is set one time in five, and when set it is true two times in three.
        if (pick(0, 4) == 0) f.merge.Set(pick(0, 2) > 0);
        s.ApplyFormat(f);
      }
    }
  }
  // Heights, widths, hidden flags and headings reach past the filled cells, so rows and columns
  // with no cells must round-trip too.
  for (int n = pick(0, 10); n > 0; --n) s.SetRowHeight(pick(1, 200), pick(0, 2000));
  for (int n = pick(0, 10); n > 0; --n) s.SetColWidth(pick(1, 256), pick(0, 5000));
  for (int n = pick(0, 3); n > 0; --n) s.SetRowHidden(pick(1, 100), true);
  for (int n = pick(0, 3); n > 0; --n) s.SetColHidden(pick(1, 40), true);
  for (int n = pick(0, 3); n > 0; --n) s.SetRowHeading(pick(1, 100), pick(0, 1) ? "" : "行");
  for (int n = pick(0, 3); n > 0; --n) s.SetColHeading(pick(1, 40), std::to_string(pick(1, 9)));
  // Row breaks range up to 65536 and column breaks up to 256, the same bounds as SetMaxRow and
  // SetMaxCol below.
  for (int n = pick(0, 4); n > 0; --n) s.SetRowPageBreak(pick(1, 65536));
  for (int n = pick(0, 4); n > 0; --n) s.SetColPageBreak(pick(1, 256));
  for (int n = pick(0, 5); n > 0; --n) {
    int top = pick(1, 50);
    // The objects use kind 7 or 1 and coordinates that vary only by the picked top, so several can
    // share a height.
    int id = s.CreateObject(pick(0, 1) ? 7 : 1, 0, top - 1, 10, top);
    s.SetObjectName(id, pick(0, 1) ? "Data" : "页脚");
    s.SetObjectText(id, "内容");
    if (pick(0, 1)) s.SelectObject(id, true);
  }
  // Deleting the first object when one exists means sheets whose object list had a deletion are
  // also written and compared.
  if (pick(0, 1) && s.FirstObject()) s.DeleteObject(s.FirstObject());
  s.SetMaxRow(pick(1, 65536));
  s.SetMaxCol(pick(1, 256));
  s.SetFixedRows(pick(0, 5));
  s.SetFixedCols(pick(0, 3));
  s.SetTopRow(pick(1, 50));
  s.SetLeftCol(pick(1, 20));
  s.SetShowGridLines(pick(0, 1));
  s.SetShowZeroValues(pick(0, 1));
  s.SetAllowDelete(pick(0, 1));
  s.SetEnterMovesDown(pick(0, 1));
  s.SetShowSelections(pick(0, 2));
  s.SetHdrHeight(pick(0, 500));
  s.SetHdrWidth(pick(0, 900));
  // The final selection always spans at least one cell; AddSelection sometimes adds a second range
  // over every row of columns 1 to 3, so selections of several ranges reach the file too.
  s.SetSelection(pick(1, 10), pick(1, 10), pick(10, 20), pick(10, 20));
  if (pick(0, 1)) s.AddSelection(1, 1, kSheetMaxRows, 3);
}

// Forty seeds each write a random sheet as a workbook file and read it into a fresh sheet; both
// the stored facts and the shown texts must match.
TEST(Workbook, RandomSheetsReadBackUnchanged) {
  TempDir dir;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    TF1Book6 original;
    FillRandom(original, seed);
    std::string path = dir.File("roundtrip.vts");
    original.Write(path, kFileWorkbook);
    TF1Book6 copy;
    // The copy already holds a text, so a Read that merged into existing content instead of
    // replacing it would leave a cell behind and make Describe differ.
    copy.SetText(1, 1, "to be replaced");
    copy.Read(path);
    ASSERT_EQ(Describe(copy), Describe(original)) << "seed " << seed;
    // FormattedText compares what the sheet shows under each number format over the first 20 rows
    // and 10 columns, which Describe's raw fields do not cover.
    for (int r = 1; r <= 20; ++r)
      for (int c = 1; c <= 10; ++c)
        ASSERT_EQ(copy.FormattedText(r, c), original.FormattedText(r, c));
  }
}

TEST(Workbook, FileIsCompressedAndVersioned) {
  TempDir dir;
  TF1Book6 sheet;
  // Five hundred rows of one repeated text; the size limit below allows under 10 bytes a row,
  // which holds only if the payload is compressed.
  for (int r = 1; r <= 500; ++r) sheet.SetText(r, 1, "重复的文字 repeated text");
  sheet.Write(dir.File("a.vts"), kFileWorkbook);
  std::string bytes = ReadAll(dir.File("a.vts"));
  // 28 bytes is the header Unpack and Repack assume: 8 bytes kept as they are, the payload size,
  // the compressed size and a 4-byte checksum.
  ASSERT_GT(bytes.size(), 28u);
  EXPECT_EQ(bytes.substr(0, 4), "TVTS");
  EXPECT_EQ(bytes[4], 1);
  EXPECT_LT(bytes.size(), 500u * 10);
  // Raising only the version byte to 4 in an otherwise intact file must be refused, with the
  // version named in the error.
  bytes[4] = 4;
  WriteAll(dir.File("b.vts"), bytes);
  try {
    sheet.Read(dir.File("b.vts"));
    FAIL() << "a newer version was read";
  } catch (const FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("version 4"), std::string::npos);
  }

  // A print setup travels with the sheet (version 2).
  SheetPrintSetup setup;
  // A print setup makes the written version byte 2, and reading the file back must give an equal
  // setup.
  setup.landscape = true;
  setup.paper = 8;
  setup.hCenter = true;
  setup.marginLeft = 0.4;
  setup.titleRow1 = 3;
  setup.titleRow2 = 4;
  sheet.SetPrintSetup(setup);
  sheet.Write(dir.File("c.vts"), kFileWorkbook);
  EXPECT_EQ(ReadAll(dir.File("c.vts"))[4], 2);
  TF1Book6 back;
  back.Read(dir.File("c.vts"));
  EXPECT_EQ(back.PrintSetup(), setup);

  // Its page header, footer and report settings make it version 3.
  setup.header = "&L&D&C人员名单";
  setup.footer = "&C第&P页 共&N页";
  setup.reportSettings = "<~pagewidth=~297~>";
  sheet.SetPrintSetup(setup);
  sheet.Write(dir.File("d.vts"), kFileWorkbook);
  EXPECT_EQ(ReadAll(dir.File("d.vts"))[4], 3);
  back.Read(dir.File("d.vts"));
  EXPECT_EQ(back.PrintSetup(), setup);
}

// Bytes of a workbook file rebuilt around a changed payload, with a correct checksum, so that
// the payload checks themselves are exercised.
std::string Repack(const std::string& file, const std::string& payload) {
  // compressBound is the largest size compress2 can produce, so the buffer always suffices;
  // compress2 stores the real size in bound and the resize trims to it.
  uLongf bound = compressBound(payload.size());
  std::string packed(bound, '\0');
  // Level 1 is enough: any valid stream serves, since the test needs only a correct header, not
  // the writer's exact bytes.
  compress2(reinterpret_cast<Bytef*>(packed.data()), &bound,
            reinterpret_cast<const Bytef*>(payload.data()), payload.size(), 1);
  packed.resize(bound);
  // The first 8 bytes (magic, version and the three bytes after it) are taken unchanged from the
  // real file.
  std::string out = file.substr(0, 8);
  // Appends v little-endian in n bytes: put(0x1234, 2) appends 0x34, then 0x12.
  auto put = [&](std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out += static_cast<char>(v >> (8 * i));
  };
  // The sizes land at offsets 8 and 16 and the payload's crc32 at 24, so the compressed data
  // starts at offset 28.
  put(payload.size(), 8);
  put(packed.size(), 8);
  put(crc32(0, reinterpret_cast<const Bytef*>(payload.data()), payload.size()), 4);
  return out + packed;
}

// Reads the payload size little-endian from offset 8 and inflates the data from offset 28 into a
// buffer of that size; meant for intact files the test has just written.
std::string Unpack(const std::string& file) {
  std::uint64_t size = 0;
  for (int i = 0; i < 8; ++i)
    size |= std::uint64_t(static_cast<std::uint8_t>(file[8 + i])) << (8 * i);
  std::string out(size, '\0');
  uLongf len = size;
  uncompress(reinterpret_cast<Bytef*>(out.data()), &len,
             reinterpret_cast<const Bytef*>(file.data() + 28), file.size() - 28);
  return out;
}

TEST(Workbook, CorruptAndTruncatedFilesAreRefusedAndChangeNothing) {
  TempDir dir;
  TF1Book6 source;
  FillRandom(source, 7);
  std::string good = dir.File("good.vts");
  source.Write(good, kFileWorkbook);
  const std::string bytes = ReadAll(good);
  const std::string payload = Unpack(bytes);
  ASSERT_FALSE(payload.empty());

  // The target lives on the heap so it can be rebuilt after any read that succeeds; `before`
  // records its seed-99 state for every later comparison.
  auto target = std::make_unique<TF1Book6>();
  FillRandom(*target, 99);
  const std::string before = Describe(*target);
  std::string bad = dir.File("bad.vts");
  // A refused read must leave the target exactly as before; a read that succeeds must equal the
  // source, and the target is then rebuilt so `before` stays true for the next case.
  auto tryRead = [&](const std::string& data, const char* what, std::size_t at) {
    WriteAll(bad, data);
    try {
      target->Read(bad);
    } catch (const FormatError&) {
      ASSERT_EQ(Describe(*target), before) << what << " at " << at;
      return;
    }
    // Only a change the format cannot see (unused bits of the last compressed byte) may read,
    // and then it reads right.
    ASSERT_EQ(Describe(*target), Describe(source)) << what << " at " << at;
    target = std::make_unique<TF1Book6>();
    FillRandom(*target, 99);
  };
  // Truncations everywhere, then bit flips in the file and in the unpacked payload.
  for (std::size_t len = 0; len < bytes.size(); len += std::max<std::size_t>(1, bytes.size() / 300))
    tryRead(bytes.substr(0, len), "truncated", len);
  // A fixed seed keeps the flipped positions and bits the same on every run.
  std::mt19937 rng(5);
  for (int i = 0; i < 400; ++i) {
    std::string flipped = bytes;
    std::size_t at = rng() % flipped.size();
    // Exactly one bit flips, chosen by 1 shifted 0 to 7 places.
    flipped[at] = static_cast<char>(flipped[at] ^ (1 << (rng() % 8)));
    tryRead(flipped, "file bit", at);
  }
  // The payload is damaged, and every third time also cut at the damaged byte, then repacked with
  // a matching checksum, so only the payload checks can catch it. A read that succeeds is not
  // examined here; a refused one must leave the probe holding its single cell.
  for (int i = 0; i < 1500; ++i) {
    std::string p = payload;
    std::size_t at = rng() % p.size();
    p[at] = static_cast<char>(p[at] ^ (1 << (rng() % 8)));
    if (i % 3 == 0) p.resize(at);
    WriteAll(bad, Repack(bytes, p));
    TF1Book6 probe;
    probe.SetText(1, 1, "kept");
    try {
      probe.Read(bad);
    } catch (const FormatError&) {
      EXPECT_EQ(probe.Text(1, 1), "kept");
      EXPECT_EQ(probe.Content().CellCount(), 1u);
    }
  }
  TF1Book6 other;
  other.SetText(1, 1, "kept");
  // A file without the workbook's opening bytes and a path that does not exist are both refused
  // with FormatError, and the sheet keeps its text.
  WriteAll(bad, "PK\x03\x04 not ours");
  EXPECT_THROW(other.Read(bad), FormatError);
  EXPECT_THROW(other.Read(dir.File("missing.vts")), FormatError);
  EXPECT_EQ(other.Text(1, 1), "kept");
}

// Records the writer never makes, each with a correct checksum: only the payload checks stand
// between them and the sheet.
TEST(Workbook, RecordsTheWriterNeverMakesAreRefused) {
  TempDir dir;
  TF1Book6 source;
  source.SetText(1, 1, "AAAA");
  source.SetText(2, 1, "BBBB");
  // The merge over row 100, columns 3 and 4, gives bytes that occur nowhere else in the payload,
  // which the find checks below depend on.
  source.SetSelection(100, 3, 100, 4);
  CellFormat merge;
  merge.merge.Set(true);
  source.ApplyFormat(merge);
  source.SetSelection(1, 1, 1, 1);  // else the selection repeats the merge's bytes
  source.Write(dir.File("good.vts"), kFileWorkbook);
  const std::string bytes = ReadAll(dir.File("good.vts"));
  const std::string payload = Unpack(bytes);
  struct Case {
    std::string from, to;  // bytes of the payload and what they become
    const char* message;
  };
  // A hex escape takes every hex digit that follows it and A is one, so "\x04" must close its own
  // literal before "AAAA" starts.
  const Case cases[] = {
      // row 1's text, then row 2's number: row 1 again
      {std::string("\x04"
                   "AAAA\x02",
                   6),
       std::string("\x04"
                   "AAAA\x01",
                   6),
       "bad row"},
      // one merged area, rows 100 to 100, columns 3 to 4: columns 3 to 3
      {"\x01\x64\x03\x64\x04", "\x01\x64\x03\x64\x03", "merged area of one cell"},
  };
  for (const auto& c : cases) {
    // The pattern must occur exactly once, so the replacement changes the intended record and
    // nothing else.
    const std::size_t at = payload.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.message;
    ASSERT_EQ(payload.find(c.from, at + 1), std::string::npos) << c.message;
    std::string changed = payload;
    changed.replace(at, c.from.size(), c.to);
    WriteAll(dir.File("bad.vts"), Repack(bytes, changed));
    TF1Book6 target;
    target.SetText(1, 1, "kept");
    try {
      target.Read(dir.File("bad.vts"));
      // ADD_FAILURE instead of FAIL, so the checks below still run for this case and the loop goes
      // on.
      ADD_FAILURE() << "read: " << c.message;
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(target.Text(1, 1), "kept");
    EXPECT_EQ(target.Content().CellCount(), 1u);
  }
  // Repacking the unchanged payload reads correctly, which shows Repack itself makes valid files
  // and the refusals above come from the changed bytes.
  TF1Book6 back;  // the unchanged payload reads
  WriteAll(dir.File("same.vts"), Repack(bytes, payload));
  back.Read(dir.File("same.vts"));
  EXPECT_EQ(back.Text(2, 1), "BBBB");
  EXPECT_EQ(back.MergedArea(100, 4), (CellRange{100, 3, 100, 4}));
}

// A header claiming more than its compressed part can unpack to is refused before anything is
// unpacked: no memory is taken for the claimed size.
TEST(Workbook, ARecordedSizeTheDataCannotHoldIsRefusedAtOnce) {
  TempDir dir;
  TF1Book6 sheet;
  sheet.SetText(1, 1, "x");
  sheet.Write(dir.File("a.vts"), kFileWorkbook);
  std::string bytes = ReadAll(dir.File("a.vts"));
  // The size field at offset 8 is set to 2^29 while the compressed part holds one cell; the read
  // must fail on the size check alone, and the sheet keeps its text.
  const std::uint64_t claimed = 1ULL << 29;
  for (int i = 0; i < 8; ++i) bytes[8 + i] = static_cast<char>(claimed >> (8 * i));
  WriteAll(dir.File("b.vts"), bytes);
  try {
    sheet.Read(dir.File("b.vts"));
    FAIL() << "read";
  } catch (const FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("records more data than its compressed part can hold"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(sheet.Text(1, 1), "x");
}

TEST(Workbook, WriteFailureIsReported) {
  TF1Book6 sheet;
  sheet.SetText(1, 1, "x");
  // Each of the three file types must report a folder that does not exist by throwing SheetError
  // rather than failing silently.
  for (int type : {kFileWorkbook, kFileExcel, kFileHtml})
    EXPECT_THROW(sheet.Write("/nonexistent-folder/x.file", type), SheetError) << type;
  // Type 3 is expected to throw SheetError even to a writable folder.
  EXPECT_THROW(sheet.Write("/tmp/whatever", 3), SheetError);
}

// The facts a reader script of the tests (read_xlsx.py, read_html.py) prints about a file.
std::vector<std::string> ReadBack(const char* reader, const std::string& path) {
  // The scripts are found under TOLVAREN_SOURCE_DIR when it is set, else relative to the current
  // folder.
  const char* root = std::getenv("TOLVAREN_SOURCE_DIR");
  std::string script = std::string(root ? root : ".") + "/platform/sheet/tests/" + reader;
  // The paths are single-quoted for the shell, and 2>&1 returns the script's errors among its
  // lines, which the HTML tests search for "python3" and "error".
  std::string cmd = "/usr/bin/python3 '" + script + "' '" + path + "' 2>&1";
  std::vector<std::string> lines;
  // The deleter closes the pipe with pclose and waits for the script on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  // If popen fails, the empty list makes each later Has check fail.
  if (!pipe) return lines;
  char buf[4096];
  std::string all;
  while (fgets(buf, sizeof buf, pipe.get())) all += buf;
  std::istringstream in(all);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> ReadBackXlsx(const std::string& path) {
  return ReadBack("read_xlsx.py", path);
}

// Matches whole lines only; a line that merely contains the text does not count.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(Workbook, ExcelReadsBackWithARealReader) {
  // The test is skipped, not failed, when Python cannot import openpyxl.
  if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-openpyxl is not installed (scripts/install-deps installs it)";
  TempDir dir;
  TF1Book6 sheet;
  sheet.SetText(1, 1, "花名册");
  // A text reading as a number comes back as a number (1200.5), while the "@" format applied to
  // rows 3 and 4 below keeps "0012" and the long digit string as texts.
  sheet.SetText(2, 1, "1200.50");
  sheet.SetText(3, 1, "0012");
  sheet.SetText(4, 1, "110105194912310021");
  sheet.SetNumber(5, 1, -3.25);
  sheet.SetFormula(6, 1, "Sum(A2:A5)");
  sheet.SetText(7, 2, "wrapped\ntext");
  sheet.SetSelection(1, 1, 1, 3);
  CellFormat title;
  title.merge.Set(true);
  title.hAlign.Set(3);
  title.vAlign.Set(2);
  title.bold.Set(true);
  title.fontName.Set("黑体");
  title.fontSize.Set(16);
  sheet.ApplyFormat(title);
  sheet.SetSelection(2, 1, 6, 1);
  CellFormat numbers;
  numbers.numberFormat.Set("#,##0.00");
  for (int side : {0, 1, 2, 3, -1}) numbers.Border(side).style.Set(1);
  sheet.ApplyFormat(numbers);
  sheet.SetSelection(3, 1, 4, 1);
  sheet.SetNumberFormat("@");
  sheet.SetSelection(7, 2, 7, 2);
  CellFormat wrap;
  wrap.wrap.Set(true);
  wrap.hAlign.Set(4);
  wrap.vAlign.Set(1);
  sheet.ApplyFormat(wrap);
  sheet.SetColWidth(1, 2000);
  sheet.SetColWidth(2, 3000);
  sheet.SetRowHeight(1, 600);
  sheet.SetRowHeight(7, 500);
  sheet.SetColHidden(3, true);
  // MaxRow and MaxCol bound the written part, so row 8's text must not appear anywhere in the
  // output.
  sheet.SetMaxRow(7);
  sheet.SetMaxCol(3);
  sheet.SetText(8, 1, "beyond MaxRow");
  SheetPrintSetup page;
  page.header = "&L&D&C人员名单";
  page.footer = "&C第&P页 共&N页";
  sheet.SetPrintSetup(page);
  // Breaks by hand (those outside the written part are not the file's) and frozen panes.
  for (int row : {5, 9}) sheet.SetRowPageBreak(row);
  sheet.SetColPageBreak(2);
  sheet.SetFixedRows(2);
  sheet.SetFixedCols(1);
  std::string path = dir.File("out.xlsx");
  sheet.Write(path, kFileExcel);
  auto lines = ReadBackXlsx(path);
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  EXPECT_TRUE(Has(lines, "value A1 s 花名册")) << all;
  EXPECT_TRUE(Has(lines, "value A2 n 1200.5")) << all;
  EXPECT_TRUE(Has(lines, "value A3 s 0012")) << all;
  EXPECT_TRUE(Has(lines, "value A4 s 110105194912310021")) << all;
  EXPECT_TRUE(Has(lines, "value A5 n -3.25")) << all;
  EXPECT_TRUE(Has(lines, "value A6 f =SUM(A2:A5)")) << all;
  EXPECT_TRUE(Has(lines, "value B7 s wrapped\\ntext")) << all;
  EXPECT_FALSE(all.find("beyond MaxRow") != std::string::npos) << all;
  EXPECT_TRUE(Has(lines, "merge A1:C1")) << all;
  EXPECT_TRUE(Has(lines, "font A1 黑体 16 bold - - -")) << all;
  EXPECT_TRUE(Has(lines, "align A1 center center -")) << all;
  EXPECT_TRUE(Has(lines, "align B7 right top wrap")) << all;
  EXPECT_TRUE(Has(lines, "numfmt A2 #,##0.00")) << all;
  EXPECT_TRUE(Has(lines, "numfmt A3 @")) << all;
  EXPECT_TRUE(Has(lines, "border A2 thin thin thin thin")) << all;
  EXPECT_TRUE(Has(lines, "border A6 thin thin thin thin")) << all;
  EXPECT_TRUE(Has(lines, "font A2 宋体 10 - - - -")) << all;
  // Row heights come back divided by 20: 600 gives 30 and 500 gives 25.
  EXPECT_TRUE(Has(lines, "height 1 30 -")) << all;
  EXPECT_TRUE(Has(lines, "height 7 25 -")) << all;
  // Widths come back in the file's character units: pixels / 7 at the default font.
  auto widthOf = [&](const std::string& col) {
    for (const auto& l : lines)
      if (l.rfind("width " + col + " ", 0) == 0) return std::atof(l.c_str() + 7 + col.size());
    return -1.0;
  };
  // 2000 / 15 is integer division, 133 pixels, which at 7 a character gives about 19.0; 3000 / 15
  // gives 200 pixels, about 28.6.
  EXPECT_NEAR(widthOf("A"), 2000 / 15 / 7.0, 0.2) << all;
  EXPECT_NEAR(widthOf("B"), 3000 / 15 / 7.0, 0.2) << all;
  EXPECT_NE(all.find("width C "), std::string::npos);
  EXPECT_NE(all.find(" hidden"), std::string::npos) << all;
  EXPECT_TRUE(Has(lines, "header left &D")) << all;
  EXPECT_TRUE(Has(lines, "header center 人员名单")) << all;
  EXPECT_TRUE(Has(lines, "footer center 第&P页 共&N页")) << all;
  EXPECT_TRUE(Has(lines, "rowbreak 4")) << all;  // after row 4: row 5 starts a page
  EXPECT_FALSE(Has(lines, "rowbreak 8")) << all;
  // A column break at 2 comes back as 1, counted like the row break after the column before it.
  EXPECT_TRUE(Has(lines, "colbreak 1")) << all;
  // Two fixed rows and one fixed column freeze the panes at B3, the first cell outside them.
  EXPECT_TRUE(Has(lines, "freeze B3")) << all;
}

// Texts a page setup or a sheet received from elsewhere may hold: controls and bytes that are
// no UTF-8, in the page header and footer, a font name, a number format, a cell and a formula's
// text. The workbook opens in a strict reader all the same.
TEST(Workbook, ExcelOpensWhateverItsTextsHold) {
  if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-openpyxl is not installed (scripts/install-deps installs it)";
  TempDir dir;
  TF1Book6 sheet;
  // A control in a cell, a byte that is not UTF-8 in another, and a formula over such a cell; the
  // font name, number format, header and footer below carry controls too.
  sheet.SetText(1, 1, "王\x01五");
  sheet.SetText(2, 1, "李\xff四");
  sheet.SetFormula(3, 1, "A1");
  sheet.SetSelection(1, 1, 3, 1);
  CellFormat odd;
  odd.fontName.Set("宋\x02体");
  sheet.ApplyFormat(odd);
  sheet.SetSelection(4, 1, 4, 1);
  sheet.SetNumberFormat("0.00\"\x1f\"");
  sheet.SetNumber(4, 1, 1.5);
  SheetPrintSetup page;
  page.header = "&C人员\x0b名单\xef\xbf\xbe";
  page.footer =
      "&Ca\x01"
      "b&R\xe7";
  sheet.SetPrintSetup(page);
  const std::string path = dir.File("odd.xlsx");
  ASSERT_NO_THROW(sheet.Write(path, kFileExcel));
  const auto lines = ReadBackXlsx(path);
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  // The header keeps only its visible text and the footer's controls vanish, while A1's control
  // comes back escaped in the form shown.
  EXPECT_TRUE(Has(lines, "header center 人员名单")) << all;
  EXPECT_TRUE(Has(lines, "footer center ab")) << all;
  EXPECT_TRUE(Has(lines, "footer right \xef\xbf\xbd")) << all;
  EXPECT_TRUE(Has(lines, "value A1 s 王_x0001_五")) << all;  // escaped as the reader leaves it
  EXPECT_TRUE(Has(lines, "value A2 s 李\xef\xbf\xbd四")) << all;
  EXPECT_TRUE(Has(lines, "font A1 宋体 10 - - - -")) << all;
  EXPECT_TRUE(Has(lines, "numfmt A4 0.00\"\"")) << all;
}

// A spreadsheet marks a number too wide for its cell but cuts a text: what reads as a number
// in a text (history values one a line, identity numbers, amounts in words) is shrunk to fit,
// and its lines keep the item's number format.
TEST(Workbook, ExcelHasDatesUnderDateFormatsWrapsLinesAndShrinksNumbersKeptAsText) {
  if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-openpyxl is not installed (scripts/install-deps installs it)";
  struct Case {
    const char* text;
    const char* format;
    const char* seen;  // the value line of the reader
    bool wrap;
    // shrink defaults to false, so only the cases that shrink give a fifth field.
    bool shrink = false;
  };
  const Case cases[] = {
      {"1970-05-20", "yyyy-mm-dd", "d 1970-05-20 00:00:00", false},
      {"2002-10-01 09:05:07", "yyyy-mm-dd hh:mm:ss", "d 2002-10-01 09:05:07", false},
      {"2002-10-01 09:05", "yyyy-mm-dd", "d 2002-10-01 09:05:00", false},
      {"1970-05-20", "", "s 1970-05-20", false},            // no date format: text
      {"2001-02-30", "yyyy-mm-dd", "s 2001-02-30", false},  // no such day
      {"1970-05-20x", "yyyy-mm-dd", "s 1970-05-20x", false},
      {"1970-5-20", "yyyy-mm-dd", "s 1970-5-20", false},
      {"1970-05-20 25:00", "yyyy-mm-dd", "s 1970-05-20 25:00", false},
      {"1970-05-20\n1980-01-01", "yyyy-mm-dd", "s 1970-05-20\\n1980-01-01", true},
      {"科员\n副科长", "", "s 科员\\n副科长", true},
      {"4961.8\n3209.65\n2944.6", "0.00", "s 4961.80\\n3209.65\\n2944.60", false, true},
      {"4961.8\n3209.65", "", "s 4961.8\\n3209.65", false, true},
      {"11010519491231002X", "", "s 11010519491231002X", false, true},
      {"110105194912310021", "@", "s 110105194912310021", false, true},
      {"壹拾肆元壹角捌分", "", "s 壹拾肆元壹角捌分", false, true},
      {"3号楼\n4号楼", "0.00", "s 3号楼\\n4号楼", true},
  };
  TempDir dir;
  TF1Book6 sheet;
  int row = 0;
  for (const Case& c : cases) {
    ++row;
    // A number format is applied only when the case has one, through a one-cell selection on that
    // case's row.
    if (*c.format) {
      sheet.SetSelection(row, 1, row, 1);
      sheet.SetNumberFormat(c.format);
    }
    sheet.SetText(row, 1, c.text);
  }
  // One case a row, so MaxRow equals the number of cases and nothing beyond them is written.
  sheet.SetMaxRow(row);
  sheet.SetMaxCol(1);
  const std::string path = dir.File("dates.xlsx");
  sheet.Write(path, kFileExcel);
  const auto lines = ReadBackXlsx(path);
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  row = 0;
  for (const Case& c : cases) {
    const std::string cell = "A" + std::to_string(++row);
    EXPECT_TRUE(Has(lines, "value " + cell + " " + c.seen)) << c.text << "\n" << all;
    // Every cell must have an align line, wrapped or not, since the wrap expectation is read from
    // that line's end.
    const auto align = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.rfind("align " + cell + " ", 0) == 0;
    });
    ASSERT_NE(align, lines.end()) << all;
    EXPECT_EQ(align->ends_with(" wrap"), c.wrap) << *align;
    EXPECT_EQ(Has(lines, "shrink " + cell), c.shrink) << c.text;
    if (*c.format) EXPECT_TRUE(Has(lines, "numfmt " + cell + " " + c.format)) << c.text;
  }
}

// The rows are written in order, each leaving memory as the next starts: merged areas over
// several rows, beside cells of their rows and with hidden rows inside, still come back whole.
TEST(Workbook, ExcelKeepsMergedAreasOverRowsWrittenInOrder) {
  if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-openpyxl is not installed (scripts/install-deps installs it)";
  TempDir dir;
  TF1Book6 sheet;
  const struct {
    int row1, col1, row2, col2;
    const char* text;
  } areas[] = {{1, 1, 3, 2, "甲"}, {2, 3, 2, 4, "乙"}, {5, 1, 6, 1, ""}, {5, 2, 7, 4, "丙"}};
  for (const auto& a : areas) {
    if (*a.text) sheet.SetText(a.row1, a.col1, a.text);
    sheet.SetSelection(a.row1, a.col1, a.row2, a.col2);
    CellFormat f;
    f.merge.Set(true);
    // Style 1 comes back as thin and 2 as medium, as the border lines below expect.
    f.Border(kSideTop).style.Set(1);
    f.Border(kSideBottom).style.Set(2);
    sheet.ApplyFormat(f);
  }
  sheet.SetText(1, 3, "c1");
  sheet.SetNumber(3, 4, 4.5);
  sheet.SetText(7, 1, "a7");
  // 450 comes back as 22.5 and 600 as 30; row 6 is also hidden inside the area A5:A6 and B5:D7.
  sheet.SetRowHeight(2, 450);
  sheet.SetRowHeight(6, 600);
  sheet.SetRowHidden(6, true);
  sheet.SetMaxRow(7);
  sheet.SetMaxCol(4);
  const std::string path = dir.File("merged.xlsx");
  sheet.Write(path, kFileExcel);
  const auto lines = ReadBackXlsx(path);
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  for (const char* line :
       {"merge A1:B3", "merge C2:D2", "merge A5:A6", "merge B5:D7", "value A1 s 甲",
        "value C2 s 乙", "value B5 s 丙", "value C1 s c1", "value D3 n 4.5", "value A7 s a7",
        "height 2 22.5 -", "height 6 30 hidden", "border A1 thin - medium -",
        "border C2 thin - medium -", "border B5 thin - medium -"})
    EXPECT_TRUE(Has(lines, line)) << line << "\n" << all;
}

TEST(Workbook, HtmlIsOneTableWithSpansAndAStyleSheetOfClasses) {
  TempDir dir;
  TF1Book6 sheet;
  // The angle brackets and ampersand must be escaped in the HTML and still read back as the same
  // text.
  sheet.SetText(1, 1, "标题 <b>&");
  sheet.SetSelection(1, 1, 2, 2);
  CellFormat f;
  f.merge.Set(true);
  f.hAlign.Set(3);
  f.Border(kSideTop).style.Set(1);
  sheet.ApplyFormat(f);
  sheet.SetText(1, 3, "x");
  sheet.SetNumber(3, 1, 0);
  sheet.SetText(3, 2, "a\nb");
  sheet.SetNumber(3, 3, 12.5);
  sheet.SetSelection(3, 3, 3, 3);
  CellFormat look;
  look.bold.Set(true);
  look.italic.Set(true);
  look.fontName.Set("黑体");
  look.fontSize.Set(14);
  look.fontColor.Set(0xFF0000);
  look.Border(kSideBottom).style.Set(2);
  sheet.ApplyFormat(look);
  sheet.SetSelection(2, 3, 2, 3);
  CellFormat quote;
  // The quote and the closing style tag in a font name must not end the CSS string or the style
  // sheet; they come back escaped as \27 and \3c.
  quote.fontName.Set("O'Neil</style>");
  sheet.ApplyFormat(quote);
  sheet.SetText(2, 3, "y");
  sheet.SetColWidth(1, 1500);
  sheet.SetColWidth(2, 900);
  sheet.SetColWidth(3, 600);
  sheet.SetColHidden(4, true);
  sheet.SetText(1, 5, "e");
  // With zero values hidden, A3's 0 reads back as an empty cell.
  sheet.SetShowZeroValues(false);
  sheet.SetMaxRow(3);
  sheet.SetMaxCol(5);
  std::string path = dir.File("人员名册.htm");
  sheet.Write(path, kFileHtml);
  std::string html = ReadAll(path);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  // The first and last table found are the same one, so a sheet this short is a single table.
  EXPECT_EQ(html.find("<table"), html.rfind("<table"));
  EXPECT_EQ(html.find(" style=\"text-align"), std::string::npos) << "no inline cell styles";

  const auto lines = ReadBack("read_html.py", path);
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  // A first line mentioning python3 means the script could not run, so the test is skipped with
  // its output.
  if (!lines.empty() && lines[0].find("python3") != std::string::npos) GTEST_SKIP() << all;
  EXPECT_EQ(all.find("error"), std::string::npos) << all;
  EXPECT_TRUE(Has(lines, "title 人员名册")) << all;
  // The table is as wide as its shown columns (100 + 60 + 59 + 72 pixels), hidden D left out;
  // C is widened from 40 pixels to the room its bold 14-point "12.5" takes in a browser.
  EXPECT_TRUE(Has(lines, "table border-collapse:collapse;table-layout:fixed;width:291px")) << all;
  // Widths divide by 15 into pixels: 1500 gives 100 and 900 gives 60, while C's 600 (40 pixels) is
  // widened to 59.
  EXPECT_TRUE(Has(lines, "col A width:100px")) << all;
  EXPECT_TRUE(Has(lines, "col C width:59px")) << all;
  EXPECT_TRUE(Has(lines, "col D width:72px")) << all;  // the fourth shown column is E
  EXPECT_TRUE(Has(lines, "cell A1 2x2 标题 <b>&")) << all;
  EXPECT_TRUE(Has(lines, "cell B3 1x1 a\\nb")) << all;
  EXPECT_TRUE(Has(lines, "cell A3 1x1 ")) << all;  // zero hidden
  // Row 2 holds the covered part of the merged area and one cell of its own.
  EXPECT_TRUE(Has(lines, "cell C2 1x1 y")) << all;
  auto css = [&](const std::string& cell) {
    for (const auto& l : lines)
      if (l.rfind("css " + cell + " ", 0) == 0) return l.substr(5 + cell.size());
    return std::string("(no cell " + cell + ")");
  };
  EXPECT_NE(css("A1").find("text-align:center"), std::string::npos) << all;
  EXPECT_NE(css("A1").find("border-top:1px solid #000000"), std::string::npos) << all;
  // The sheet's font first, then the faces it has elsewhere, the Linux ones among them.
  EXPECT_NE(css("A1").find("font-family:'宋体','SimSun',"), std::string::npos) << all;
  EXPECT_NE(css("A1").find("'WenQuanYi Micro Hei'"), std::string::npos) << all;
  EXPECT_NE(css("C3").find("text-align:right"), std::string::npos) << all;  // a number
  EXPECT_NE(css("C3").find("font-weight:bold;font-style:italic"), std::string::npos) << all;
  EXPECT_NE(css("C3").find("font-family:'黑体',"), std::string::npos) << all;
  EXPECT_NE(css("C3").find(",sans-serif;font-size:14pt"), std::string::npos) << all;
  EXPECT_NE(css("C3").find("color:#ff0000"), std::string::npos) << all;
  EXPECT_NE(css("C3").find("border-bottom:2px solid"), std::string::npos) << all;
  // The quote and < in the font name appear as CSS escapes, so the name cannot close the string or
  // the style element.
  EXPECT_NE(css("C2").find("font-family:'O\\27 Neil\\3c /style>',"), std::string::npos) << all;
  // Cells of one look share a class: x and e are both plain text of the default format.
  EXPECT_EQ(css("C1"), css("D1")) << all;  // the table's fourth column is the sheet's E
}

// A long sheet comes as blocks of rows, each a table of the same columns that a browser may
// leave unlaid off screen. No block cuts a merged area, and where two blocks meet the line
// between them is drawn once, by the upper row, as one table would draw it; the next block
// moves up by half that line, which its table would otherwise add.
TEST(Workbook, HtmlRowsComeInBlocksThatShowAsOneTable) {
  TempDir dir;
  TF1Book6 sheet;
  for (int row = 1; row <= 250; ++row)
    for (int col = 1; col <= 2; ++col) sheet.SetText(row, col, std::to_string(row));
  sheet.SetSelection(1, 1, 250, 2);
  CellFormat grid;
  for (int side : {0, 1, 2, 3, -1}) grid.Border(side).style.Set(1);
  sheet.ApplyFormat(grid);
  // The merged area crosses the hundredth row, so the first block runs on to row 105, where the
  // area ends.
  sheet.SetSelection(95, 1, 105, 1);  // across the hundredth row
  CellFormat merge;
  merge.merge.Set(true);
  sheet.ApplyFormat(merge);
  sheet.SetSelection(207, 1, 207, 2);
  CellFormat thick;
  thick.Border(kSideTop).style.Set(2);
  sheet.ApplyFormat(thick);
  // Row 150 is hidden and so not a shown row, so the second block covers rows 106 to 206.
  sheet.SetRowHidden(150, true);
  sheet.SetMaxRow(250);
  sheet.SetMaxCol(2);
  const std::string path = dir.File("long.html");
  sheet.Write(path, kFileHtml);
  const std::string html = ReadAll(path);
  const auto lines = ReadBack("read_html.py", path);
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  if (!lines.empty() && lines[0].find("python3") != std::string::npos) GTEST_SKIP() << all;
  EXPECT_EQ(all.find("error"), std::string::npos) << all;
  // Rows 1-105 (the merged area ends there), 106-206 (100 shown rows), 207-250.
  EXPECT_TRUE(Has(lines, "tables 3")) << all;
  EXPECT_TRUE(Has(lines, "cell A95 11x1 95")) << all;
  // The reader numbers shown rows only, so from sheet row 151 on its addresses are one lower: B249
  // is the sheet's row 250.
  EXPECT_TRUE(Has(lines, "cell B249 1x1 250")) << all;  // the grid has no hidden row 150
  auto css = [&](const std::string& cell) {
    for (const auto& l : lines)
      if (l.rfind("css " + cell + " ", 0) == 0) return l.substr(5 + cell.size());
    return std::string("(no cell " + cell + ")");
  };
  const struct {
    const char* cell;
    const char* has;
  } borders[] = {
      {"B104", "border-bottom:1px solid"}, {"A95", "border-bottom:1px solid"},
      {"A106", "border-top:none"},         {"B105", "border-bottom:1px solid"},
      {"B106", "border-top:none"},         {"B106", "border-bottom:1px solid"},
      {"B107", "border-top:1px solid"},    {"A205", "border-bottom:2px solid"},
      {"B205", "border-bottom:2px solid"}, {"A206", "border-top:none"},
      {"A249", "border-bottom:1px solid"},
  };
  for (const auto& b : borders) EXPECT_NE(css(b.cell).find(b.has), std::string::npos) << b.cell;
  // Each later block moves up by half the line drawn where it meets the block above: 0.5px after
  // the 1px line at row 105, 1px after the 2px line above row 207.
  EXPECT_NE(html.find("contain-intrinsic-height:auto 2000px;margin-top:-0.5px\"><table>"),
            std::string::npos);
  EXPECT_NE(html.find("contain-intrinsic-height:auto 880px;margin-top:-1px\"><table>"),
            std::string::npos);
}

}  // namespace
}  // namespace tolvaren
