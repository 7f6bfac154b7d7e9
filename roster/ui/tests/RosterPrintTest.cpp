// The filled 30-column sample roster printed to PDF through the main window's report.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "foundation/tests/CommandOutput.h"
#include "report/device/PrintDevice.h"
#include "report/ui/QtPrintBackend.h"
#include "roster/session/RosterSession.h"
#include "roster/ui/tests/UiDemoFixture.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;

using testing::CommandOutput;

std::vector<std::string> Pages(const fs::path& pdf) {
  const std::string text = CommandOutput("pdftotext -layout '" + pdf.string() + "' -");
  std::vector<std::string> pages;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\f', start)) != std::string::npos; start = end + 1)
    pages.push_back(text.substr(start, end - start));
  return pages;
}

class RosterPrint : public testing::UiDemoFixture {
 protected:
  void SetUp() override {
    UiDemoFixture::SetUp();
    SetPrintBackend(std::make_shared<QtPrintBackend>());
  }
  int LargeRoster() {
    return std::stoi(
        Rows("SELECT MCID FROM Pub_MCExInfo WHERE MCName = N'人员信息总表（30列）'").at(0));
  }
  // The 30-column roster filled, its print settings loaded and its ranges set.
  bool FillLargeRosterForPrint(TRosterSession& session) {
    const int mcid = LargeRoster();
    if (session.OpenAndRefresh(mcid, "") != RefreshResult::Filled) return false;
    session.voRep().LoadPrintSettings(
        Rows("SELECT PrintSetup FROM Pub_MCExInfo WHERE MCID = " + std::to_string(mcid)).at(0));
    session.SetReportRanges();
    return true;
  }
  void TearDown() override {
    PrintDevice().SetFileName("");
    SetPrintBackend(nullptr);
    UiDemoFixture::TearDown();
  }
};

TEST_F(RosterPrint, EveryPageCarriesTheBlocksAndTheFixedRowsInsideThePaper) {
  TRosterSession session;
  const int mcid = LargeRoster();
  ASSERT_EQ(session.OpenAndRefresh(mcid, ""), RefreshResult::Filled);
  TF1Book6& sheet = session.F1Book();
  int headerRow = 0;
  for (int r = 1; r <= 10 && headerRow == 0; ++r)
    if (sheet.Text(r, 2) == "姓名") headerRow = r;
  ASSERT_GT(headerRow, 0);
  ASSERT_TRUE(sheet.MergedArea(1, 1).has_value());

  struct Case {
    int orientation;
    int widthPx, heightPx;  // of a page rendered at 36 dpi
  };
  for (const Case& c : {Case{0, 298, 421}, Case{1, 421, 298}}) {
    SCOPED_TRACE(c.orientation);
    const fs::path pdf = info_->home / ("roster" + std::to_string(c.orientation) + ".pdf");
    PrintDevice().SetFileName(pdf.string());
    TvoF1BookReport& report = session.voRep();
    session.SetReportRanges();
    report.SetFixedRow(headerRow);
    report.Info().PageWidth = c.orientation ? 297 : 210;
    report.Info().PageHeight = c.orientation ? 210 : 297;
    report.Info().Orientation = c.orientation;
    report.TitleLeft.Strings = {"单位：江城市人事局"};
    report.FooterCenter.Strings = {"第&[页码]页 共&[总页数]页"};
    report.Print(false);
    ASSERT_TRUE(fs::exists(pdf)) << (Messages().empty() ? "" : Messages().back());

    const auto pages = Pages(pdf);
    ASSERT_EQ(static_cast<int>(pages.size()), report.PageCount());
    ASSERT_GT(pages.size(), 1u);
    const std::string total = std::to_string(pages.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
      SCOPED_TRACE(p + 1);
      const std::string& page = pages[p];
      EXPECT_NE(page.find("单位：江城市人事局"), std::string::npos);
      const std::string footer = "第" + std::to_string(p + 1) + "页 共" + total + "页";
      EXPECT_NE(page.find(footer), std::string::npos);
      // The fixed rows: the header captions of the page's columns.
      const auto* band = report.Pages().Get(static_cast<int>(p));
      EXPECT_NE(page.find(sheet.Text(headerRow, band->StartCol)), std::string::npos) << page;
      EXPECT_LT(page.find(sheet.Text(headerRow, band->StartCol)), page.find(footer));
    }
    EXPECT_NE(pages[0].find("人员信息总表"), std::string::npos);

    // The first page as pixels: the paper's size, ink inside it with a white edge all round.
    const std::string png = (info_->home / "page").string();
    CommandOutput("pdftoppm -r 36 -f 1 -l 1 -png '" + pdf.string() + "' '" + png + "'");
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(png + "-1.png")) ||
                image.load(QString::fromStdString(png + "-01.png")));
    EXPECT_NEAR(image.width(), c.widthPx, 1);
    EXPECT_NEAR(image.height(), c.heightPx, 1);
    bool inkAtEdge = false, ink = false;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const bool dark = qGray(image.pixel(x, y)) < 128;
        ink |= dark;
        if (dark && (x < 3 || y < 3 || x >= image.width() - 3 || y >= image.height() - 3))
          inkAtEdge = true;
      }
    EXPECT_TRUE(ink);
    EXPECT_FALSE(inkAtEdge);
  }
}

// "指定每页" 20 rows on the 30-column roster, whose rows are several lines high: no page reaches
// past the paper's body; a page takes fewer rows where they do not fit.
TEST_F(RosterPrint, FixedRowsPerPageKeepEveryRowOnThePaper) {
  TRosterSession session;
  ASSERT_TRUE(FillLargeRosterForPrint(session));
  TvoF1BookReport& report = session.voRep();
  report.SetAutoCalcRowCount(false);
  report.SetRowCountPerPage(20);
  report.CalcPages();
  const int available =
      report.Info().ExtentHeight - report.Margin.TopSpace() - report.Margin.BottomSpace();
  const int bodyRows = 20 - session.F1Book().FixedRows();
  ASSERT_GT(report.PageCount(), 1);
  int shortPages = 0;
  for (int p = 0; p < report.PageCount(); ++p) {
    const TvoF1BookReportPage& page = *report.Pages().Get(p);
    SCOPED_TRACE(p + 1);
    EXPECT_LE(report.BodyHeight(page), available);
    EXPECT_LE(page.EndRow - page.StartRow + 1, bodyRows);
    if (page.EndRow < session.F1Book().MaxRow() && page.EndRow - page.StartRow + 1 < bodyRows)
      ++shortPages;
  }
  EXPECT_GT(shortPages, 0) << "no page was limited by the height of its rows";
}

// The footer row ("共 N 人") is not printed on pages of its own: with a count per page whose
// pages would end at the last person's row, the last person's row goes with it.
TEST_F(RosterPrint, TheFooterIsNotPrintedOnPagesOfItsOwn) {
  TRosterSession session;
  ASSERT_TRUE(FillLargeRosterForPrint(session));
  TvoF1BookReport& report = session.voRep();
  const int footerRow = session.F1Book().MaxRow();
  ASSERT_EQ(report.TrailingRows, 1);
  report.SetAutoCalcRowCount(false);
  // The count whose pages, without the footer kept, leave the footer alone.
  int perPage = 0;
  for (int n = session.F1Book().FixedRows() + 2; n <= 60 && perPage == 0; ++n) {
    report.TrailingRows = 0;
    report.SetRowCountPerPage(n);
    report.CalcPages();
    if (report.Pages().Get(report.PageCount() - 1)->StartRow == footerRow) perPage = n;
  }
  ASSERT_GT(perPage, 0) << "no count leaves the footer alone";
  session.SetReportRanges();
  report.CalcPages();
  ASSERT_GT(report.PageCount(), 1);
  for (int p = 0; p < report.PageCount(); ++p) {
    SCOPED_TRACE(p + 1);
    EXPECT_LT(report.Pages().Get(p)->StartRow, footerRow);
  }
}

}  // namespace
}  // namespace tolvaren
