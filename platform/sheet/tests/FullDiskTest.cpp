// The sheet's three files on a disk that fills up half way: written whole, or a failure that
// keeps the previous file and leaves nothing beside it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "platform/files/tests/SizeLimit.h"
#include "platform/sheet/CellFormat.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/XlsxCheck.h"
#include "platform/sheet/tests/XlsxFacts.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Text, numbers, dates, long lines and merged areas over a few thousand rows: each writer's
// files, and the Excel writer's temporary rows, grow past most of the limits below.
void FillLargeSheet(TF1Book6& sheet) {
  sheet.SetMaxCol(8);
  const int rows = 3000;
  sheet.SetMaxRow(rows);
  for (int r = 1; r <= rows; ++r) {
    sheet.SetText(r, 1, "人员" + std::to_string(r));
    sheet.SetNumber(r, 2, r * 1.25);
    sheet.SetText(r, 3, "2001-0" + std::to_string(1 + r % 9) + "-1" + std::to_string(r % 10));
    sheet.SetText(r, 4, std::string(40 + r % 50, 'x') + "\n第二行");
    sheet.SetText(r, 5, "110101199001" + std::to_string(100000 + r));
    sheet.SetNumber(r, 6, -r);
    sheet.SetText(r, 7, "单位" + std::to_string(r % 17));
    if (r % 100 == 1) {
      sheet.SetSelection(r, 7, r + 2, 8);
      CellFormat merged;
      merged.merge.Set(true);
      sheet.ApplyFormat(merged);
    }
  }
}

TEST(FullDisk, EachWriterWritesWholeOrFailsKeepingThePreviousFile) {
  const fs::path root =
      fs::temp_directory_path() / ("sheet-full-disk-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  TF1Book6 sheet;
  FillLargeSheet(sheet);
  const struct {
    int type;
    const char* name;
  } writers[] = {
      {kFileWorkbook, "roster.vts"}, {kFileExcel, "roster.xlsx"}, {kFileHtml, "roster.html"}};
  for (const auto& writer : writers) {
    const fs::path reference = root / "reference" / writer.name;
    fs::create_directories(reference.parent_path());
    sheet.Write(reference.string(), writer.type);
    const auto facts = [&](const fs::path& file) {
      return writer.type == kFileExcel ? testing::XlsxFacts(file) : ReadAll(file);
    };
    const std::string whole = facts(reference);
    ASSERT_EQ(whole.find("broken"), std::string::npos) << whole;
    // From a limit the first block passes to one above every file, through the sizes where
    // the rows, the sheet assembled from them and the packed file each run out.
    files::testing::ExpectWholeOrPrevious(
        root, writer.name,
        {512, 4096, 20000, 65536, 150000, 300000, 600000, 900000, 1200000, 1600000, 2000000,
         2600000, 3400000, 64000000},
        [&](const fs::path& target) {
          sheet.Write(target.string(), writer.type);
          return true;
        },
        facts, whole);
  }
  fs::remove_all(root);
}

// What a full disk does to the library's temporary files, done to a sound workbook by a zip
// tool outside this code: a part cut short, or a block lost from its middle while later
// writes succeeded again. The rows are known from the sound file.
TEST(FullDisk, AWorkbookWithAPartCutOrHollowedIsRefused) {
  const fs::path root = fs::temp_directory_path() / ("xlsx-check-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  TF1Book6 sheet;
  FillLargeSheet(sheet);
  const fs::path sound = root / "sound.xlsx";
  sheet.Write(sound.string(), kFileExcel);
  const std::string command =
      "/usr/bin/python3 -c \"import sys, zipfile, zlib\n"
      "src = zipfile.ZipFile(sys.argv[1]); sheet = src.read('xl/worksheets/sheet1.xml')\n"
      "a = sheet.index(b'<sheetData>') + 11; b = sheet.index(b'</sheetData>')\n"
      "print(b - a, zlib.crc32(sheet[a:b]))\n"
      "v1 = sheet.index(b'<v>', a + 8192) + 4; v2 = sheet.index(b'<v>', a + 12288) + 4\n"
      "damage = {'cut-rows': lambda d: d[:a + 5000], 'hollow-rows': lambda d: d[:a + 8192] + d[a + "
      "12288:],\n"
      "  'hollow-values': lambda d: d[:v1] + d[v2:],\n"
      "  'zeroed-rows': lambda d: d[:a + 8192] + bytes(4096) + d[a + 12288:],\n"
      "  'cut-end': lambda d: d[:-5], 'hollow-end': lambda d: d[:b + 4] + d[b + 30:]}\n"
      "for name, cut in damage.items():\n"
      "  with zipfile.ZipFile(sys.argv[2] + '/' + name + '.xlsx', 'w', zipfile.ZIP_DEFLATED) as "
      "out:\n"
      "    for n in src.namelist(): out.writestr(n, cut(src.read(n)) if n == "
      "'xl/worksheets/sheet1.xml' else src.read(n))\n"
      "with zipfile.ZipFile(sys.argv[2] + '/theme-cut.xlsx', 'w', zipfile.ZIP_DEFLATED) as out:\n"
      "  for n in src.namelist(): out.writestr(n, src.read(n)[:-200] if n == 'xl/theme/theme1.xml' "
      "else src.read(n))\n"
      "\" '" +
      sound.string() + "' '" + root.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  XlsxRowData rows;
  unsigned long long size = 0;
  unsigned long crc = 0;
  ASSERT_TRUE(pipe && std::fscanf(pipe.get(), "%llu %lu", &size, &crc) == 2);
  pipe.reset();
  rows.size = size;
  rows.crc = static_cast<std::uint32_t>(crc);
  ASSERT_GT(rows.size, 100000u);
  EXPECT_NO_THROW(CheckXlsxWhole(sound.string(), rows));
  int damaged = 0;
  // "hollow-values" lost a block that starts and ends inside the text of a <v>: its XML still
  // nests. "zeroed-rows" has a block of the rows left as zeros, as a delayed write the disk
  // refused leaves it: everything after it stays in place, and only the rows as written tell it.
  for (const char* name : {"cut-rows", "hollow-rows", "hollow-values", "zeroed-rows", "cut-end",
                           "hollow-end", "theme-cut"}) {
    const fs::path file = root / (std::string(name) + ".xlsx");
    ASSERT_TRUE(fs::exists(file)) << name;
    ++damaged;
    EXPECT_THROW(CheckXlsxWhole(file.string(), rows), SheetError) << name;
  }
  EXPECT_EQ(damaged, 7);
  // A file that is no zip at all, or a zip cut short.
  std::ofstream(root / "short.xlsx") << ReadAll(sound).substr(0, 3000);
  EXPECT_THROW(CheckXlsxWhole((root / "short.xlsx").string(), rows), SheetError);
  fs::remove_all(root);
}

// A part that nests whole but holds a character a strict reader refuses: a control or a byte
// that is no UTF-8, in the page footer, a style, or the rows themselves (the rows then given as
// they lie in the file, so that only the characters can tell).
TEST(FullDisk, AWorkbookWithACharacterXmlDoesNotAllowIsRefused) {
  const fs::path root = fs::temp_directory_path() / ("xlsx-chars-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  TF1Book6 sheet;
  for (int r = 1; r <= 20; ++r) sheet.SetText(r, 1, "王五" + std::to_string(r));
  SheetPrintSetup page;
  page.footer = "&Cab";
  sheet.SetPrintSetup(page);
  const fs::path sound = root / "sound.xlsx";
  sheet.Write(sound.string(), kFileExcel);
  const std::string command =
      "/usr/bin/python3 -c \"import sys, zipfile, zlib\n"
      "src = zipfile.ZipFile(sys.argv[1])\n"
      "damage = {'footer-control': ('xl/worksheets/sheet1.xml', b'&amp;Cab<', b'&amp;Ca\\x01b<'),\n"
      "  'footer-utf8': ('xl/worksheets/sheet1.xml', b'&amp;Cab<', b'&amp;Ca\\xe7b<'),\n"
      "  'style-control': ('xl/styles.xml', b'\\xe5\\xae\\x8b\\xe4\\xbd\\x93', b'\\x1f'),\n"
      "  'rows-control': ('xl/worksheets/sheet1.xml', b'\\xe7\\x8e\\x8b\\xe4\\xba\\x9412<', "
      "b'\\x0b12<')}\n"
      "for name, (part, old, new) in damage.items():\n"
      "  with zipfile.ZipFile(sys.argv[2] + '/' + name + '.xlsx', 'w', zipfile.ZIP_DEFLATED) as "
      "out:\n"
      "    for n in src.namelist():\n"
      "      d = src.read(n)\n"
      "      if n == part:\n"
      "        assert old in d, name\n"
      "        d = d.replace(old, new)\n"
      "      out.writestr(n, d)\n"
      "      if n == 'xl/worksheets/sheet1.xml':\n"
      "        a = d.index(b'<sheetData>') + 11; b = d.index(b'</sheetData>')\n"
      "        rows = (b - a, zlib.crc32(d[a:b]))\n"
      "  print(name, *rows, flush=True)\n"
      "\" '" +
      sound.string() + "' '" + root.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  int damaged = 0;
  char name[64];
  unsigned long long size = 0;
  unsigned long crc = 0;
  while (std::fscanf(pipe.get(), "%63s %llu %lu", name, &size, &crc) == 3) {
    ++damaged;
    const XlsxRowData rows{size, static_cast<std::uint32_t>(crc)};
    const fs::path file = root / (std::string(name) + ".xlsx");
    try {
      CheckXlsxWhole(file.string(), rows);
      ADD_FAILURE() << name << " was taken as whole";
    } catch (const SheetError& e) {
      EXPECT_NE(std::string(e.what()).find("XML does not allow"), std::string::npos)
          << name << ": " << e.what();
    }
  }
  EXPECT_EQ(damaged, 4);
  // As a reader outside this code finds it too.
  EXPECT_NE(testing::XlsxFacts(root / "footer-control.xlsx").find("broken xl/worksheets/sheet1"),
            std::string::npos);
  fs::remove_all(root);
}

}  // namespace
}  // namespace tolvaren
