#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "report/ui/PdfRadicals.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;

// The names of the glyphs of a font in a ToUnicode map become the ideographs where Qt named
// them by the radicals or strokes that share their glyphs; a range of several codes, a name
// outside a map, and a name of another length stay as they are, and the file keeps its size.
TEST(PdfRadicals, NamesInToUnicodeMapsBecomeTheIdeographs) {
  // A content stream that shows a code, and a ToUnicode map naming the glyphs.
  const auto pdf = [](const std::string& array, const std::string& single,
                      const std::string& character) {
    return "%PDF-1.4\n4 0 obj\n<< /Length 30 >>\nstream\nBT <2F08> Tj ET\nendstream\nendobj\n"
           "5 0 obj\n<< /Length 400 >>\nstream\n/CIDInit /ProcSet findresource begin\n"
           "begincmap\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
           "3 beginbfrange\n<0000> <0000> <0000>\n<0001> <0004> [" +
           array + "]\n<0005> <0005> " + single +
           "\n<0006> <0008> <2F08>\nendbfrange\n2 beginbfchar\n<0009> " + character +
           "\n<000A> <2F080041>\nendbfchar\nendcmap\nend\nendstream\nendobj\n%%EOF\n";
  };
  const std::string before = pdf("<2F08> <4E8B> <2f2f> <2ED4> ", "<31D0>", "<2F00>");
  const std::string after = pdf("<4EBA> <4E8B> <5DE5> <95E8> ", "<4E00>", "<4E00>");
  const fs::path file =
      fs::temp_directory_path() / ("tolvaren-radicals-" + std::to_string(getpid()) + ".pdf");
  std::ofstream(file, std::ios::binary) << before;
  EXPECT_EQ(MendRadicalNames(file.string()), 5);
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), after);
  EXPECT_EQ(MendRadicalNames(file.string()), 0);
  fs::remove(file);
  EXPECT_THROW(MendRadicalNames(file.string()), Error);
}

}  // namespace
}  // namespace tolvaren
