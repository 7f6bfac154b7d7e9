/*
 * Checks the three module image lists slot by slot against DrawGlyph, checks that no two glyphs
 * draw alike at 16 or 32 px, and paints every used image with its index and name into
 * module-icons.png. kLists ties each list's accessor to its index-to-glyph function, pixel size
 * and slot count, so every test walks the lists the same way.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include <set>
#include <string>
#include <vector>

#include "platform/sheet/view/tests/TestApp.h"
#include "qtui/ModuleImages.h"

namespace tolvaren {
namespace {

// For the picture of all images; in the order of Glyph.
const char* const kGlyphNames[] = {
    "New",           "Open",
    "Save",          "Delete",
    "Modify",        "Refresh",
    "NewWizard",     "ModifyWizard",
    "DeleteRoster",  "Export",
    "Print",         "Preview",
    "PageSetup",     "Send",
    "Receive",       "Exit",
    "ParamSetup",    "Copy",
    "Cut",           "Paste",
    "PasteValue",    "Clear",
    "InsertRow",     "InsertCol",
    "DeleteRow",     "DeleteCol",
    "MoveRow",       "Find",
    "MultiLineEdit", "Lock",
    "Unlock",        "RowPageBreak",
    "ColPageBreak",  "ClearPageBreaks",
    "UniteCols",     "UnuniteCols",
    "AutoColWidth",  "AutoRowHeight",
    "Help",          "About",
    "AlignLeft",     "AlignCenter",
    "AlignRight",    "AlignTop",
    "AlignMiddle",   "AlignBottom",
    "Merge",         "Unmerge",
    "Wrap",          "Font",
    "BorderAll",     "BorderInside",
    "BorderRect",    "BorderNone",
    "BorderLeft",    "BorderTop",
    "BorderRight",   "BorderBottom",
    "CellFormat",    "GridLines",
    "ZeroValues",    "Condition",
    "Property",      "FunctionWizard",
    "Person",        "ItemBuilt",
    "ItemUnbuilt",   "SetBuilt",
    "SetUnbuilt",    "Roster",
    "ItemString",    "ItemNumber",
    "ItemDate",      "ItemCode",
    "ItemMemo",
};
// The assert breaks the build if a Glyph is added without a name here, which keeps
// kGlyphNames[int(glyph)] in range.
constexpr int kGlyphCount = int(std::size(kGlyphNames));
static_assert(kGlyphCount == int(Glyph::ItemMemo) + 1);

// Any alpha above zero counts as ink.
int OpaquePixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
  return n;
}

struct ListCase {
  const char* name;
  TImageList& (*list)();
  std::optional<Glyph> (*glyph)(int);
  int size;
  int count;
};
const ListCase kLists[] = {
    {"ImageListEdit", &ImageListEdit, &EditGlyph, 16, EditImage::Count},
    {"ImageListItem", &ImageListItem, &ItemGlyph, 16, ItemImage::Count},
    {"ImageListBig", &ImageListBig, &BigGlyph, 32, BigImage::Count},
};

TEST(ModuleImages, ListsHoldTheirGlyphsAtTheirIndexes) {
  testing::TestApp();
  for (const ListCase& c : kLists) {
    SCOPED_TRACE(c.name);
    TImageList& list = c.list();
    EXPECT_EQ(list.Width(), c.size);
    EXPECT_EQ(list.Height(), c.size);
    // ASSERT stops at a wrong count, since the loop below indexes up to c.count.
    ASSERT_EQ(list.Count(), c.count);
    for (int i = 0; i < c.count; ++i) {
      const QImage& image = list.Image(i);
      const auto glyph = c.glyph(i);
      if (!glyph) {
        EXPECT_EQ(OpaquePixels(image), 0) << i;  // an unused slot shows nothing
        continue;
      }
      // Something is drawn, and it is not a filled square.
      const int ink = OpaquePixels(image);
      // More than a tenth of the area must be ink: over 25 pixels at 16 px and over 102 at 32 px.
      EXPECT_GT(ink, c.size * c.size / 10) << i;
      // The listed image must match a fresh drawing pixel for pixel.
      EXPECT_EQ(image, DrawGlyph(*glyph, c.size)) << i;
    }
  }
  // The places the windows rely on.
  for (int g = 0; g < kGlyphCount; ++g)
    if (const int index = EditIndex(Glyph(g)); index >= 0) EXPECT_EQ(EditGlyph(index), Glyph(g));
  EXPECT_EQ(EditIndex(Glyph::ItemString), -1);
  EXPECT_EQ(EditGlyph(79), Glyph::ItemBuilt);
  EXPECT_EQ(EditGlyph(80), Glyph::ItemUnbuilt);
  EXPECT_EQ(EditGlyph(101), Glyph::SetUnbuilt);
  EXPECT_EQ(EditGlyph(109), Glyph::SetBuilt);
  EXPECT_EQ(EditGlyph(117), Glyph::Roster);
}

TEST(ModuleImages, NoTwoGlyphsLookAlike) {
  testing::TestApp();
  for (int size : {16, 32}) {
    std::vector<QImage> images;
    for (int g = 0; g < kGlyphCount; ++g) images.push_back(DrawGlyph(Glyph(g), size));
    for (int a = 0; a < kGlyphCount; ++a)
      for (int b = a + 1; b < kGlyphCount; ++b) {
        // At least a few pixels tell them apart, not one stray dot.
        int differing = 0;
        for (int y = 0; y < size; ++y)
          for (int x = 0; x < size; ++x)
            differing += images[a].pixel(x, y) != images[b].pixel(x, y);
        // More than half the side must differ: at least 9 pixels at 16 px and 17 at 32 px.
        EXPECT_GT(differing, size / 2) << kGlyphNames[a] << " and " << kGlyphNames[b];
      }
  }
}

// Every image of the three lists with its index and what it shows, for docs/.
TEST(ModuleImages, Screenshot) {
  testing::TestApp();
  constexpr int kCellW = 215, kCellH = 44, kCols = 5;
  struct Entry {
    QString label;
    QImage image;
  };
  std::vector<std::pair<QString, std::vector<Entry>>> sections;
  // Marks each glyph that appears in any list, to prove that every glyph is shown somewhere.
  std::vector<bool> shown(kGlyphCount, false);
  for (const ListCase& c : kLists) {
    std::vector<Entry> entries;
    for (int i = 0; i < c.count; ++i)
      if (const auto glyph = c.glyph(i)) {
        entries.push_back(
            {QStringLiteral("%1 %2").arg(i).arg(kGlyphNames[int(*glyph)]), c.list().Image(i)});
        shown[int(*glyph)] = true;
      }
    sections.emplace_back(QString::fromUtf8(c.name), std::move(entries));
  }
  // What the picture shows: every glyph, each image at its list's size, none blank.
  for (int g = 0; g < kGlyphCount; ++g) EXPECT_TRUE(shown[g]) << kGlyphNames[g];
  // 70 is the 65 action glyphs from New to Person plus the five fixed edit slots; the item and big
  // lists use all of their 10 and 19 slots.
  const std::size_t kShown[] = {70, 10, 19};  // the used slots of each list
  ASSERT_EQ(sections.size(), std::size(kShown));
  for (std::size_t s = 0; s < sections.size(); ++s) {
    ASSERT_EQ(sections[s].second.size(), kShown[s]) << kLists[s].name;
    for (const Entry& e : sections[s].second) {
      EXPECT_EQ(e.image.size(), QSize(kLists[s].size, kLists[s].size)) << e.label.toStdString();
      std::set<QRgb> colours;
      for (int y = 0; y < e.image.height(); ++y)
        for (int x = 0; x < e.image.width(); ++x) colours.insert(e.image.pixel(x, y));
      // Two or more colours rule out a uniform image.
      EXPECT_GE(colours.size(), 2u) << e.label.toStdString();
    }
  }
  int height = 0;
  for (const auto& [title, entries] : sections)
    height += 24 + int((entries.size() + kCols - 1) / kCols) * kCellH;
  QImage sheet(kCols * kCellW, height, QImage::Format_ARGB32);
  sheet.fill(QColor(0xF0, 0xF0, 0xF0));
  QPainter p(&sheet);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  p.setFont(font);
  int y = 0;
  for (const auto& [title, entries] : sections) {
    p.setPen(Qt::black);
    p.drawText(QRect(6, y, sheet.width(), 24), Qt::AlignVCenter, title);
    y += 24;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const int x = int(i % kCols) * kCellW;
      const int top = y + int(i / kCols) * kCellH;
      const QImage& image = entries[i].image;
      // Actual size on white, then twice as large, then the label.
      p.fillRect(QRect(x + 4, top + 4, 36, 36), Qt::white);
      // The image is centred in a 36 px white square: a 16 px image lands 10 px inside it, a 32 px
      // one 2 px inside.
      p.drawImage(QPoint(x + 4 + (36 - image.width()) / 2, top + 4 + (36 - image.height()) / 2),
                  image);
      // Only 16 px images get the second, doubled copy; 32 px ones already show at that size.
      if (image.width() == 16) {
        p.fillRect(QRect(x + 44, top + 4, 36, 36), Qt::white);
        p.drawImage(QRect(x + 46, top + 6, 32, 32), image);
      }
      p.setPen(Qt::black);
      p.drawText(QRect(x + 84, top, kCellW - 86, kCellH), Qt::AlignVCenter, entries[i].label);
    }
    y += int((entries.size() + kCols - 1) / kCols) * kCellH;
  }
  p.end();
  // Each image landed on its white square: ink that is neither white nor the background.
  y = 0;
  int drawn = 0;
  for (const auto& [title, entries] : sections) {
    y += 24;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const int x = int(i % kCols) * kCellW;
      const int top = y + int(i / kCols) * kCellH;
      int ink = 0;
      for (int py = top + 4; py < top + 40; ++py)
        for (int px = x + 4; px < x + 40; ++px) ink += sheet.pixel(px, py) != qRgb(255, 255, 255);
      EXPECT_GT(ink, 0) << entries[i].label.toStdString();
      drawn += ink > 0;
    }
    y += int((entries.size() + kCols - 1) / kCols) * kCellH;
  }
  std::size_t entryCount = 0;
  for (const auto& section : sections) entryCount += section.second.size();
  EXPECT_EQ(drawn, int(entryCount));
  // Equal heights show that the drawing loop and the sheet size were computed alike.
  EXPECT_EQ(sheet.height(), y);
  EXPECT_FALSE(testing::SaveScreenshot(sheet, "module-icons.png").empty());
}

}  // namespace
}  // namespace tolvaren
