#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "report/base/ReportCanvas.h"
#include "report/device/PrintBackend.h"

namespace tolvaren {

class EvoPrintDevice : public Error {
 public:
  using Error::Error;
};

// The print device's messages.
namespace printtext {
inline constexpr std::string_view kDevicePort = "设备 %s 在 %s 端口";
inline constexpr std::string_view kPrinterNotFound = "没有找到相应的打印机";
inline constexpr std::string_view kNoDefaultPrinter = "没有默认打印机";
inline constexpr std::string_view kInvalidPrinter = "选择的打印机无效";
inline constexpr std::string_view kUserPaper = "自定义纸张";
inline constexpr std::string_view kDefaultTray = "Default Tray";
inline constexpr std::string_view kNotPrinting = "正在打印....";
inline constexpr std::string_view kPrinting = "打印中....";
// A job the platform refused to start; the platform's reason follows.
inline constexpr std::string_view kBeginDocFailed = "无法开始打印：";
}  // namespace printtext

// One printer of the list. The port has no meaning with CUPS queues; it stays empty.
struct TvoPrintDeviceInfo {
  std::string device;
  std::string driver;
  std::string port;
};

class TvoPrintDevice;

// A paper of the chosen printer.
class TvoPaperInfo {
 public:
  TvoPaperInfo(TvoPrintDevice* owner, int code, std::string name, int width, int height)
      : owner_(owner), code_(code), name_(std::move(name)), width_(width), height_(height) {}

  int Code() const { return code_; }
  const std::string& Name() const { return name_; }
  int Width() const { return width_; }    // 0.1 mm
  int Height() const { return height_; }  // 0.1 mm
  // which: 0 width, else height.
  int Size(int which) const { return which == 0 ? width_ : height_; }
  // Only user sizes (code 256 and above) change; the device mode follows.
  void SetSize(int which, int value);

 private:
  TvoPrintDevice* owner_;
  int code_;
  std::string name_;
  int width_;
  int height_;
};

struct TvoBinInfo {
  int code = 0;
  std::string name;
};

// The geometry used when no printer is installed: 600 dpi and the page of a common laser
// printer.
PrinterMetrics NoPrinterMetrics();

// The report engine's own access to the printers: the list, the chosen printer and its
// settings, the job life cycle. One instance serves the module (PrintDevice()).
class TvoPrintDevice {
 public:
  static constexpr int kNoPrinterChosen = static_cast<int>(0x80000001u);

  explicit TvoPrintDevice(std::shared_ptr<PrintBackend> backend);
  ~TvoPrintDevice();
  TvoPrintDevice(const TvoPrintDevice&) = delete;
  TvoPrintDevice& operator=(const TvoPrintDevice&) = delete;

  // Releases the printer and takes another backend (the Qt layer installs its own).
  void SetBackend(std::shared_ptr<PrintBackend> backend);

  const std::vector<TvoPrintDeviceInfo>& Printers();
  bool HasPrinters() { return !Printers().empty(); }
  // Reading chooses the default printer when none is chosen yet.
  int PrinterIndex();
  // -1 the default printer, an index of the list that printer; anything else raises.
  void SetPrinterIndexChecked(int index);
  void SetPrinterIndex(int index);
  void SetDefaultPrinter();
  // Index of the printer named name (case ignored), -1 when none.
  int IndexOfPrinter(std::string_view name);
  void Refresh();

  const std::string& Device() const { return device_; }
  const std::string& Driver() const { return driver_; }
  const std::string& Port() const { return port_; }
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }
  const std::string& FileName() const { return fileName_; }
  // Set: jobs go to this file as PDF, with or without an installed printer.
  void SetFileName(std::string fileName);

  // 0 none, 1 information context, 2 device context.
  int State() const { return state_; }
  void Handle(int state);
  // Resolution and page of the chosen printer with its current settings (of the file when the
  // job goes to a file); NoPrinterMetrics without printers.
  PrinterMetrics Metrics();

  const TvoDevMode* DevMode() const { return devMode_ ? &*devMode_ : nullptr; }
  static std::optional<TvoDevMode> CopyDevMode(const TvoDevMode* devMode);
  void SetCopies(int copies);
  // 0 portrait, 1 landscape.
  void SetOrientation(int orientation);
  void SetDuplex(int duplex);
  void SetPaperSourceIndex(int index);
  void SetPaperIndex(int index);
  void SetPaperCode(int code);
  // Width and height in 0.1 mm: the first paper of that size, else the user size.
  void SetPaperSize(int width, int height);

  const std::vector<TvoPaperInfo>& Papers();
  const std::vector<TvoBinInfo>& Bins();
  // The papers as the driver lists them, without the user size the device adds.
  std::vector<PrinterPaper> DriverPapers();
  PaperExtent MaxExtent();
  PaperExtent MinExtent();

  // The canvas of the page being printed, or of the information context between jobs.
  ReportCanvas& Canvas();

  // Raises EvoPrintDevice with the platform's reason when the job cannot start.
  void BeginDoc();
  void NewPage();
  void EndDoc();
  void Abort();
  int PageNumber() const { return pageNumber_; }
  bool Printing() const { return printing_; }
  bool Aborted() const { return aborted_; }
  // A cancel button sets this while pages are sent; the job then stops at the next page.
  void SetAborted(bool aborted) { aborted_ = aborted; }

  // Called between two pages.
  std::function<void()> onNewPage;

 private:
  friend class TvoPaperInfo;

  void ReleasePrinter();
  void CheckIdle() const;
  void CheckPrinting() const;
  const PrinterEntry* ChosenEntry() const;
  void MakeCanvas(const PrinterMetrics& metrics);
  void MarkChanged() { devModeChanged_ = true; }
  void EnsureOpen();
  void FlushPage();
  void KeepFileDevMode();

  std::shared_ptr<PrintBackend> backend_;
  bool aborted_ = false;
  bool jobAborted_ = false;  // the platform job was already dropped
  std::unique_ptr<ReportCanvas> canvas_;
  std::shared_ptr<const TextMeasurer> measurer_;
  std::string device_, driver_, port_;
  int printerIndex_ = kNoPrinterChosen;
  std::optional<PrinterEntry> entry_;
  std::optional<TvoDevMode> devMode_;
  std::optional<PrinterCaps> caps_;
  bool devModeChanged_ = false;
  std::string fileName_;
  int pageNumber_ = 0;
  std::optional<std::vector<TvoPrintDeviceInfo>> printers_;
  std::optional<std::vector<TvoPaperInfo>> papers_;
  std::optional<std::vector<TvoBinInfo>> bins_;
  bool printing_ = false;
  int state_ = 0;
  std::string title_;
};

// The module's print device, created on first use over the installed backend.
TvoPrintDevice& PrintDevice();
// Installs the platform's printing (null: no printer); the print device releases its printer.
void SetPrintBackend(std::shared_ptr<PrintBackend> backend);

// Begins a job on construction and aborts it unless Finish ran, so that an exception between
// the two never leaves the device printing.
class TvoPrintJob {
 public:
  explicit TvoPrintJob(TvoPrintDevice& device) : device_(device) { device_.BeginDoc(); }
  ~TvoPrintJob();
  TvoPrintJob(const TvoPrintJob&) = delete;
  TvoPrintJob& operator=(const TvoPrintJob&) = delete;

  // Ends the job, or aborts it when it was cancelled.
  void Finish();

 private:
  TvoPrintDevice& device_;
};

}  // namespace tolvaren
