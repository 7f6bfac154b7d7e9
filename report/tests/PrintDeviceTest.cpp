/*
 * Tests TvoPrintDevice against two printer backends: a NoPrintBackend with no printers, and a
 * FakeBackend fixture with two printers, two driver papers and fixed paper extents. The fake
 * records each backend call as a string in its log and keeps the pages drawn, so a test can
 * compare the exact call sequence of a print job. The tests cover choosing printers, the paper
 * list and paper size, the job's state rules and failures, TvoPrintJob's abort on an exception,
 * and the TReportInfo metrics read from the device.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/device/PrintDevice.h"
#include "report/info/ReportInfo.h"
#include "report/tests/Fakes.h"

namespace tolvaren {
namespace {

using testing::FakeBackend;
using Log = std::vector<std::string>;

// Returns the what() text of an EvoPrintDevice raised by the action. Any other exception
// propagates, and a clean return gives a marker string, so a missing throw shows up as a failed
// comparison.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EvoPrintDevice& e) {
    return e.what();
  }
  return "(nothing raised)";
}

TEST(PrintDeviceWithoutPrinter, AnswersWithTheFixedDefaults) {
  // With no printer at all the device answers from fixed values: one paper, code 256 at 2100 x
  // 2970, and one tray. Asking for the printer index or starting a document raises.
  TvoPrintDevice device(std::make_shared<NoPrintBackend>());
  EXPECT_TRUE(device.Printers().empty());
  EXPECT_EQ(MessageOf([&] { device.PrinterIndex(); }), "没有默认打印机");
  ASSERT_EQ(device.Papers().size(), 1u);
  EXPECT_EQ(device.Papers()[0].Code(), 256);
  EXPECT_EQ(device.Papers()[0].Name(), "自定义纸张");
  EXPECT_EQ(device.Papers()[0].Width(), 2100);
  EXPECT_EQ(device.Papers()[0].Height(), 2970);
  ASSERT_EQ(device.Bins().size(), 1u);
  EXPECT_EQ(device.Bins()[0].name, "Default Tray");
  EXPECT_EQ(device.MaxExtent().width, 5000);
  EXPECT_EQ(device.MinExtent().height, 500);
  EXPECT_EQ(device.Metrics(), NoPrinterMetrics());
  EXPECT_EQ(MessageOf([&] { device.BeginDoc(); }), "选择的打印机无效");
  EXPECT_FALSE(device.Printing());
}

class PrintDeviceTest : public ::testing::Test {
 protected:
  // Each test gets a fresh backend. The device shares it, so fields the tests change after
  // construction are seen on the device's next query.
  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
  std::unique_ptr<TvoPrintDevice> device;

  void SetUp() override {
    backend->printers = {{"Laser", "drv", ""}, {"HP", "drv", ""}};
    // Differs in case from the installed "HP"; ChoosingPrinters shows it still resolves to index
    // 1.
    backend->defaultName = "hp";
    backend->caps.papers = {{9, "A4", 2100, 2970}, {1, "Letter", 2159, 2794}};
    // The driver advertises only orientation and paper size; PapersOfTheChosenPrinter checks that
    // choosing a user size adds kDmPaperWidth.
    backend->caps.devMode.fields = kDmOrientation | kDmPaperSize;
    // Requested sizes are held to these extents: 100 x 9000 becomes 800 x 4000 further down.
    backend->caps.minExtent = PaperExtent{800, 900};
    backend->caps.maxExtent = PaperExtent{3000, 4000};
    device = std::make_unique<TvoPrintDevice>(backend);
    // The title shows up in the backend's "start HP roster" log entry.
    device->SetTitle("roster");
  }
};

TEST_F(PrintDeviceTest, ChoosingPrinters) {
  EXPECT_EQ(device->PrinterIndex(), 1);  // the default printer, name matched without case
  EXPECT_EQ(device->Device(), "HP");
  // Index 2 is past the two printers and raises. -1 selects the default printer, and it raises
  // once the default name matches no installed printer.
  device->SetPrinterIndexChecked(0);
  EXPECT_EQ(device->Device(), "Laser");
  EXPECT_EQ(MessageOf([&] { device->SetPrinterIndexChecked(2); }), "没有找到相应的打印机");
  device->SetPrinterIndexChecked(-1);
  EXPECT_EQ(device->PrinterIndex(), 1);
  backend->defaultName = "gone";
  EXPECT_EQ(MessageOf([&] { device->SetPrinterIndexChecked(-1); }), "没有默认打印机");

  device->SetPrinterIndex(1);
  backend->printers = {{"New", "drv", ""}, {"HP", "drv", ""}, {"Laser", "drv", ""}};
  // The chosen printer is still listed after Refresh, so it stays chosen. Once it is gone from the
  // list, Device() becomes empty.
  device->Refresh();
  EXPECT_EQ(device->PrinterIndex(), 1);  // still installed: kept
  backend->printers = {{"New", "drv", ""}};
  device->Refresh();
  EXPECT_EQ(device->Device(), "");
}

TEST_F(PrintDeviceTest, PapersOfTheChosenPrinter) {
  // Two driver papers followed by a user size with code 256.
  const auto& papers = device->Papers();
  ASSERT_EQ(papers.size(), 3u);
  EXPECT_EQ(papers[2].Code(), 256);
  EXPECT_EQ(papers[2].Width(), 2159);  // the user size starts as Letter

  // 2100 x 2970 matches A4 exactly, so the driver's code 9 is chosen and not the user size.
  device->SetPaperSize(2100, 2970);
  EXPECT_EQ(device->DevMode()->paperSize, 9);
  device->SetPaperSize(100, 9000);  // no such paper: the user size, within the extents
  EXPECT_EQ(device->DevMode()->paperSize, 256);
  EXPECT_EQ(device->DevMode()->paperWidth, 800);
  EXPECT_EQ(device->DevMode()->paperLength, 4000);
  EXPECT_TRUE(device->DevMode()->fields & kDmPaperWidth);
  // The const_cast only reaches SetSize. A driver paper ignores the call.
  const_cast<TvoPaperInfo&>(device->Papers()[0]).SetSize(0, 1);  // a driver paper keeps its size
  EXPECT_EQ(device->Papers()[0].Width(), 2100);

  // The driver now lists its own 0 x 0 custom paper. After the printer is chosen again the count
  // is still 3, so no separate user size is appended.
  backend->caps.papers.push_back({300, "Custom size", 0, 0});
  device->SetPrinterIndex(0);
  EXPECT_EQ(device->Papers().size(), 3u);  // the driver's own custom size is the last paper
}

TEST_F(PrintDeviceTest, JobLifeCycle) {
  device->BeginDoc();
  EXPECT_TRUE(device->Printing());
  EXPECT_EQ(device->PageNumber(), 1);
  device->Canvas().Line(0, 0, 10, 10);
  // An orientation change in mid-job reaches the backend as "reset 2" before the next page starts.
  device->SetOrientation(1);
  device->NewPage();
  EXPECT_EQ(device->PageNumber(), 2);
  device->Canvas().Line(1, 1, 2, 2);
  device->EndDoc();
  EXPECT_FALSE(device->Printing());
  EXPECT_EQ(device->PageNumber(), 0);
  EXPECT_EQ(device->State(), 0);
  // A whole job opens the printer, starts the titled document, and pairs each page with an endpage
  // before "end".
  EXPECT_EQ(backend->log, (Log{"open HP", "start HP roster", "page", "endpage", "reset 2", "page",
                               "endpage", "end"}));
  ASSERT_EQ(backend->pages.size(), 2u);
  EXPECT_EQ(backend->pages[0].items.size(), 1u);
  EXPECT_EQ(backend->pages[0].dpiY, 300);
}

TEST_F(PrintDeviceTest, OperationsInTheWrongState) {
  // Before BeginDoc, NewPage, EndDoc and Abort all raise the same message. During a job, BeginDoc,
  // SetCopies and a printer change raise a different one.
  EXPECT_EQ(MessageOf([&] { device->NewPage(); }), "正在打印....");
  EXPECT_EQ(MessageOf([&] { device->EndDoc(); }), "正在打印....");
  EXPECT_EQ(MessageOf([&] { device->Abort(); }), "正在打印....");
  device->BeginDoc();
  EXPECT_EQ(MessageOf([&] { device->BeginDoc(); }), "打印中....");
  EXPECT_EQ(MessageOf([&] { device->SetCopies(2); }), "打印中....");
  EXPECT_EQ(MessageOf([&] { device->SetPrinterIndexChecked(0); }), "打印中....");
  device->Abort();
  EXPECT_FALSE(device->Printing());
  EXPECT_EQ(backend->log.back(), "abort");
}

TEST_F(PrintDeviceTest, FailedStartIsReportedAndLeavesTheDeviceIdle) {
  // The backend's own error text follows a fixed prefix in the raised message. The device is left
  // idle, so a later BeginDoc and EndDoc still work.
  backend->startError = "printer is offline";
  EXPECT_EQ(MessageOf([&] { device->BeginDoc(); }), "无法开始打印：printer is offline");
  EXPECT_FALSE(device->Printing());
  EXPECT_EQ(device->PageNumber(), 0);
  EXPECT_EQ(device->State(), 0);
  backend->startError.clear();
  device->BeginDoc();
  device->EndDoc();
}

TEST_F(PrintDeviceTest, AnExceptionDuringTheJobAbortsIt) {
  // TvoPrintJob guards a scope: leaving it through an exception aborts the job rather than ending
  // it.
  EXPECT_THROW(
      {
        TvoPrintJob job(*device);
        throw std::runtime_error("drawing failed");
      },
      std::runtime_error);
  EXPECT_FALSE(device->Printing());
  EXPECT_EQ(backend->log.back(), "abort");

  // EndPage now throws inside Finish, and the job is still aborted rather than left running.
  backend->throwOnEndPage = true;
  EXPECT_THROW(
      {
        TvoPrintJob job(*device);
        device->NewPage();
        job.Finish();
      },
      std::runtime_error);
  EXPECT_FALSE(device->Printing());
  EXPECT_EQ(backend->log.back(), "abort");
}

TEST_F(PrintDeviceTest, ACancelledJobIsDroppedNotFinished) {
  TvoPrintJob job(*device);
  // A job marked as aborted is dropped by Finish: the log ends with "abort" and has no "end".
  device->SetAborted(true);
  job.Finish();
  EXPECT_EQ(backend->log.back(), "abort");
  EXPECT_EQ(std::count(backend->log.begin(), backend->log.end(), "end"), 0);
  EXPECT_FALSE(device->Printing());
}

TEST_F(PrintDeviceTest, PageMetricsComeFromThePrinterThatWillPrint) {
  // Metrics are read from the fake's default printer when TReportInfo is constructed.
  TReportInfo info(*device);
  EXPECT_EQ(info.DPI, 300);
  EXPECT_EQ(info.PhysicalOffsetX, 50);
  EXPECT_EQ(info.MinLineWidth, 3);
  // The report's paper reaches the printer before its metrics are read.
  info.PageWidth = 297;
  info.PageHeight = 420;
  info.Orientation = 1;
  // Refresh pushes the report's page to the printer. 297 x 420 mm at orientation 1 reaches it as
  // code 256, width 3000 (4200 held to the maximum extent), length 2970 and orientation 2.
  info.Refresh();
  // The paper goes upright with the orientation, so that the platform turns it once.
  EXPECT_EQ(backend->lastDevMode.paperSize, 256);
  EXPECT_EQ(backend->lastDevMode.paperWidth, 3000);  // 420 mm, within the printer's extents
  EXPECT_EQ(backend->lastDevMode.paperLength, 2970);
  EXPECT_EQ(backend->lastDevMode.orientation, 2);
  EXPECT_EQ(info.Papers.Count(), 7);

  // Printers but no default one: the page information still works.
  backend->defaultName.reset();
  TvoPrintDevice noDefault(backend);
  TReportInfo fallback(noDefault);
  EXPECT_EQ(fallback.DPI, 600);
  EXPECT_EQ(fallback.Papers.Count(), 5);
}

}  // namespace
}  // namespace tolvaren
