/*
 * Implements the print device the report prints through. It picks a printer from the backend's
 * list, keeps a copy of that printer's device mode and capabilities, and builds a canvas at the
 * device's resolution. Paper and bin lists are built lazily from those capabilities and cached
 * until the printer is released. A job runs BeginDoc, then NewPage between pages, then EndDoc or
 * Abort; TvoPrintJob aborts a job still running when it goes. A process-wide slot holds one device
 * and the backend it uses.
 */
#include "report/device/PrintDevice.h"

#include <algorithm>
#include <utility>

#include "platform/text/Ascii.h"

namespace tolvaren {

namespace {

// Wraps a message in the EvoPrintDevice exception that the checks below throw.
EvoPrintDevice Fail(std::string_view text) {
  return EvoPrintDevice(std::string(text));
}

}  // namespace

// Fixed metrics that Metrics answers when neither a file nor a printer is chosen, so layout can
// still proceed.
PrinterMetrics NoPrinterMetrics() {
  return PrinterMetrics{600, 600, 4676, 6744, 130, 600};
}

// Only user sizes (code 256 and above) change; which 0 is the width, any other value the height.
// The size is written through to the owner's device mode with its field bit set, so the next page
// or job uses it.
void TvoPaperInfo::SetSize(int which, int value) {
  if (code_ < kUserPaperCode) return;
  (which == 0 ? width_ : height_) = value;
  if (owner_ && owner_->devMode_) {
    if (which == 0) {
      owner_->devMode_->paperWidth = value;
      owner_->devMode_->fields |= kDmPaperWidth;
    } else {
      owner_->devMode_->paperLength = value;
      owner_->devMode_->fields |= kDmPaperLength;
    }
    owner_->MarkChanged();
  }
}

// A null backend is replaced, so backend_ is never null.
TvoPrintDevice::TvoPrintDevice(std::shared_ptr<PrintBackend> backend)
    : backend_(backend ? std::move(backend) : std::make_shared<NoPrintBackend>()) {}

// A job still running is aborted; errors are swallowed because a destructor must not throw.
TvoPrintDevice::~TvoPrintDevice() {
  if (printing_) {
    try {
      Abort();
    } catch (...) {
    }
  }
}

// Throws while printing. Drops the chosen printer and every cache built from the old backend
// before switching.
void TvoPrintDevice::SetBackend(std::shared_ptr<PrintBackend> backend) {
  CheckIdle();
  ReleasePrinter();
  canvas_.reset();
  measurer_.reset();
  printers_.reset();
  backend_ = backend ? std::move(backend) : std::make_shared<NoPrintBackend>();
}

// Enumerated once and cached until Refresh or SetBackend resets the cache.
const std::vector<TvoPrintDeviceInfo>& TvoPrintDevice::Printers() {
  if (!printers_) {
    printers_.emplace();
    for (auto& entry : backend_->EnumPrinters())
      printers_->push_back({entry.device, entry.driver, entry.port});
  }
  return *printers_;
}

// Chooses the default printer on first use; this throws when there is none.
int TvoPrintDevice::PrinterIndex() {
  if (printerIndex_ == kNoPrinterChosen) SetDefaultPrinter();
  return printerIndex_;
}

// -1 selects the default and an out-of-range index throws. Dropping the state to 0 makes the next
// Handle(1) or Handle(2) rebuild the canvas from the new printer's metrics.
void TvoPrintDevice::SetPrinterIndexChecked(int index) {
  CheckIdle();
  if (index == -1) {
    SetDefaultPrinter();
  } else if (index >= 0 && index < static_cast<int>(Printers().size())) {
    SetPrinterIndex(index);
  } else {
    throw Fail(printtext::kPrinterNotFound);
  }
  Handle(0);
}

// The current printer is released before the new one is opened, so a failed OpenPrinter leaves no
// printer chosen rather than the old one.
void TvoPrintDevice::SetPrinterIndex(int index) {
  const auto& printers = Printers();
  if (index < 0 || index >= static_cast<int>(printers.size()))
    throw Fail(printtext::kPrinterNotFound);
  ReleasePrinter();
  const TvoPrintDeviceInfo& info = printers[static_cast<std::size_t>(index)];
  PrinterEntry entry{info.device, info.driver, info.port};
  auto caps = backend_->OpenPrinter(entry);
  if (!caps) throw Fail(printtext::kInvalidPrinter);
  device_ = info.device;
  driver_ = info.driver;
  port_ = info.port;
  entry_ = std::move(entry);
  devMode_ = caps->devMode;
  caps_ = std::move(caps);
  printerIndex_ = index;
}

// An empty default name, or one not in the list, throws.
void TvoPrintDevice::SetDefaultPrinter() {
  const auto name = backend_->DefaultPrinterName();
  if (!name || name->empty()) throw Fail(printtext::kNoDefaultPrinter);
  const int index = IndexOfPrinter(*name);
  if (index < 0) throw Fail(printtext::kNoDefaultPrinter);
  SetPrinterIndex(index);
}

// Names match ignoring ASCII case; -1 when none matches.
int TvoPrintDevice::IndexOfPrinter(std::string_view name) {
  const auto& printers = Printers();
  for (std::size_t i = 0; i < printers.size(); ++i)
    if (ascii::Lower(printers[i].device) == ascii::Lower(name)) return static_cast<int>(i);
  return -1;
}

// Enumerates again. The chosen printer stays, with its settings, when a printer with the same
// device and port is still listed, though its index may move; otherwise it is released.
void TvoPrintDevice::Refresh() {
  const std::optional<PrinterEntry> chosen = entry_;
  printers_.reset();
  const auto& printers = Printers();
  if (!chosen) return;
  for (std::size_t i = 0; i < printers.size(); ++i) {
    if (printers[i].device == chosen->device && printers[i].port == chosen->port) {
      printerIndex_ = static_cast<int>(i);  // the printer and its settings stay
      return;
    }
  }
  ReleasePrinter();
}

void TvoPrintDevice::SetFileName(std::string fileName) {
  fileName_ = std::move(fileName);
  KeepFileDevMode();
}

// The default TvoDevMode is portrait with paper code 9, and only those two field bits are set.
void TvoPrintDevice::KeepFileDevMode() {
  // A file needs paper and orientation even when no printer is chosen.
  if (!fileName_.empty() && !devMode_) devMode_ = TvoDevMode{kDmOrientation | kDmPaperSize};
}

// Clears the chosen printer with its device mode and caches, and returns to no choice; a set file
// name still keeps a device mode.
void TvoPrintDevice::ReleasePrinter() {
  Handle(0);
  device_.clear();
  driver_.clear();
  port_.clear();
  entry_.reset();
  devMode_.reset();
  caps_.reset();
  papers_.reset();
  bins_.reset();
  devModeChanged_ = false;
  printerIndex_ = kNoPrinterChosen;
  KeepFileDevMode();
}

void TvoPrintDevice::CheckIdle() const {
  if (printing_) throw Fail(printtext::kPrinting);
}

void TvoPrintDevice::CheckPrinting() const {
  if (!printing_) throw Fail(printtext::kNotPrinting);
}

const PrinterEntry* TvoPrintDevice::ChosenEntry() const {
  return entry_ ? &*entry_ : nullptr;
}

// Opens the default printer only when none is chosen and printers exist. Without a file a missing
// default throws; with a file the failure is ignored.
void TvoPrintDevice::EnsureOpen() {
  if (printerIndex_ == kNoPrinterChosen && HasPrinters()) {
    if (fileName_.empty()) {
      PrinterIndex();
      return;
    }
    // A job written to a file is laid out on the default printer when there is one; without
    // one the file still has its paper.
    try {
      PrinterIndex();
    } catch (const EvoPrintDevice&) {
    }
  }
}

// When only a file is set, the backend is asked with a null printer entry.
PrinterMetrics TvoPrintDevice::Metrics() {
  EnsureOpen();
  if (fileName_.empty() && !entry_) return NoPrinterMetrics();
  const auto metrics =
      backend_->Metrics(ChosenEntry(), devMode_ ? *devMode_ : TvoDevMode{}, fileName_);
  if (!metrics) throw Fail(printtext::kInvalidPrinter);
  return *metrics;
}

// The new canvas is assigned before measurer_ is replaced, so the old canvas goes before the
// measurer it was built on.
void TvoPrintDevice::MakeCanvas(const PrinterMetrics& metrics) {
  auto measurer = backend_->Measurer(metrics.logPixelsX, metrics.logPixelsY);
  if (!measurer) throw Fail(printtext::kInvalidPrinter);
  auto canvas = std::make_unique<ReportCanvas>(*measurer, metrics.logPixelsX, metrics.logPixelsY);
  if (canvas_) {
    // The canvas keeps its font and pen across a change of context.
    canvas->pen = canvas_->pen;
    canvas->font = canvas_->font;
  }
  canvas_ = std::move(canvas);
  measurer_ = std::move(measurer);
}

// State 0 clears the canvas's content. A request for 1 while in 2 is ignored, so a measuring
// request cannot disturb a running job. Any other change needs a file or a printer and rebuilds
// the canvas.
void TvoPrintDevice::Handle(int state) {
  if (state == state_) return;
  if (state == 0) {
    if (canvas_) canvas_->Clear();
    state_ = 0;
    return;
  }
  if (state == 1 && state_ == 2) return;
  if (fileName_.empty() && !HasPrinters()) throw Fail(printtext::kInvalidPrinter);
  MakeCanvas(Metrics());
  state_ = state;
}

// With a file or printer and state 0, the first canvas comes from Handle(1); otherwise it is built
// at the current metrics and the state does not change.
ReportCanvas& TvoPrintDevice::Canvas() {
  if (!canvas_) {
    if (state_ == 0 && (!fileName_.empty() || HasPrinters()))
      Handle(1);
    else
      MakeCanvas(Metrics());
  }
  return *canvas_;
}

std::optional<TvoDevMode> TvoPrintDevice::CopyDevMode(const TvoDevMode* devMode) {
  if (!devMode) return std::nullopt;
  return *devMode;
}

// Throws while printing; does nothing when there is no device mode.
void TvoPrintDevice::SetCopies(int copies) {
  CheckIdle();
  if (!devMode_) return;
  devMode_->copies = copies;
  devMode_->fields |= kDmCopies;
  MarkChanged();
}

void TvoPrintDevice::SetOrientation(int orientation) {
  if (!devMode_) return;
  // 0 maps to portrait (1); any other value to landscape (2).
  devMode_->orientation = orientation == 0 ? 1 : 2;
  devMode_->fields |= kDmOrientation;
  MarkChanged();
}

void TvoPrintDevice::SetDuplex(int duplex) {
  // Applies only when the printer reported a duplex field; 0..2 become 1..3.
  if (!devMode_ || !(devMode_->fields & kDmDuplex)) return;
  devMode_->duplex = duplex + 1;
  MarkChanged();
}

// An index outside the list, or a bin already chosen, leaves the device mode unchanged.
void TvoPrintDevice::SetPaperSourceIndex(int index) {
  if (!devMode_) return;
  const auto& bins = Bins();
  if (index < 0 || index >= static_cast<int>(bins.size())) return;
  const int code = bins[static_cast<std::size_t>(index)].code;
  if (devMode_->defaultSource == code) return;
  devMode_->defaultSource = code;
  devMode_->fields |= kDmDefaultSource;
  MarkChanged();
}

void TvoPrintDevice::SetPaperIndex(int index) {
  if (!devMode_) return;
  const auto& papers = Papers();
  if (index < 0 || index >= static_cast<int>(papers.size())) return;
  const TvoPaperInfo& paper = papers[static_cast<std::size_t>(index)];
  devMode_->paperSize = paper.Code();
  devMode_->fields |= kDmPaperSize;
  // The last entry is the user size, so only it also writes its width and length.
  if (index == static_cast<int>(papers.size()) - 1) {
    devMode_->paperLength = paper.Height();
    devMode_->paperWidth = paper.Width();
    devMode_->fields |= kDmPaperLength | kDmPaperWidth;
  }
  MarkChanged();
}

// A code that is not listed changes nothing.
void TvoPrintDevice::SetPaperCode(int code) {
  const auto& papers = Papers();
  for (std::size_t i = 0; i < papers.size(); ++i) {
    if (papers[i].Code() == code) {
      SetPaperIndex(static_cast<int>(i));
      return;
    }
  }
}

// An exact size match picks that paper. Otherwise the last (user) entry is resized within the
// printer's extents; max(low, high) keeps the clamp valid when the reported maximum is below the
// minimum. Example: a width of 100000 with a maximum of 7620 becomes 7620.
void TvoPrintDevice::SetPaperSize(int width, int height) {
  if (!devMode_) return;
  Papers();
  // The mutable cache is needed because SetSize changes the user entry.
  auto& papers = *papers_;
  for (std::size_t i = 0; i < papers.size(); ++i) {
    if (papers[i].Width() == width && papers[i].Height() == height) {
      SetPaperIndex(static_cast<int>(i));
      return;
    }
  }
  const PaperExtent low = MinExtent();
  const PaperExtent high = MaxExtent();
  TvoPaperInfo& user = papers.back();
  user.SetSize(0, std::clamp(width, low.width, std::max(low.width, high.width)));
  user.SetSize(1, std::clamp(height, low.height, std::max(low.height, high.height)));
  SetPaperIndex(static_cast<int>(papers.size()) - 1);
}

std::vector<PrinterPaper> TvoPrintDevice::DriverPapers() {
  EnsureOpen();
  return caps_ ? caps_->papers : std::vector<PrinterPaper>{};
}

// Without driver papers the list is one 2100 x 2970 user size. Otherwise the driver's papers are
// followed by a user size, unless the last driver paper's name contains "Custom", in which case
// that entry serves as the user size.
const std::vector<TvoPaperInfo>& TvoPrintDevice::Papers() {
  if (!papers_) {
    std::vector<TvoPaperInfo> papers;
    const auto driverPapers = DriverPapers();
    if (driverPapers.empty()) {
      papers.emplace_back(this, kUserPaperCode, std::string(printtext::kUserPaper), 2100, 2970);
    } else {
      for (const auto& paper : driverPapers)
        papers.emplace_back(this, paper.code, paper.name, paper.width, paper.height);
      if (driverPapers.back().name.find("Custom") == std::string::npos) {
        // A printer without a Letter paper gives its user size the A4 size rather than 0 x 0.
        int width = 2100, height = 2970;
        for (const auto& paper : driverPapers) {
          if (paper.code == 1) {
            width = paper.width;
            height = paper.height;
            break;
          }
        }
        papers.emplace_back(this, kUserPaperCode, std::string(printtext::kUserPaper), width,
                            height);
      }
    }
    papers_ = std::move(papers);
  }
  return *papers_;
}

// Without capabilities there is one default tray with code 256.
const std::vector<TvoBinInfo>& TvoPrintDevice::Bins() {
  if (!bins_) {
    bins_.emplace();
    EnsureOpen();
    if (!caps_) {
      bins_->push_back({kUserPaperCode, std::string(printtext::kDefaultTray)});
    } else {
      for (const auto& bin : caps_->bins) bins_->push_back({bin.code, bin.name});
    }
  }
  return *bins_;
}

PaperExtent TvoPrintDevice::MaxExtent() {
  EnsureOpen();
  if (!caps_) return {5000, 5000};
  return caps_->maxExtent.value_or(PaperExtent{7620, 7620});
}

PaperExtent TvoPrintDevice::MinExtent() {
  EnsureOpen();
  if (!caps_) return {500, 500};
  return caps_->minExtent.value_or(PaperExtent{254, 254});
}

// The handle is dropped and remade in state 2 so the job gets a fresh canvas. If StartDoc answers
// an error or throws, the flags are undone and the error is thrown with the begin-doc prefix.
// Otherwise the first page is started here.
void TvoPrintDevice::BeginDoc() {
  backend_->ProcessMessages();
  CheckIdle();
  Handle(0);
  Handle(2);
  printing_ = true;
  aborted_ = false;
  jobAborted_ = false;
  pageNumber_ = 1;
  std::string error;
  try {
    error = backend_->StartDoc(ChosenEntry(), devMode_ ? *devMode_ : TvoDevMode{},
                               DocInfo{title_, fileName_});
    if (error.empty()) backend_->StartPage();
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (!error.empty()) {
    printing_ = false;
    aborted_ = false;
    pageNumber_ = 0;
    Handle(0);
    throw EvoPrintDevice(std::string(printtext::kBeginDocFailed) + error);
  }
  // The job started with the current device mode, so no reset is pending.
  devModeChanged_ = false;
}

// Hands the page's display list to the backend, or an empty list when there is no canvas.
void TvoPrintDevice::FlushPage() {
  const DisplayList page = canvas_ ? canvas_->TakeList() : DisplayList{};
  backend_->EndPage(page);
}

// Lets events run so a cancel can act. A device mode changed during the page applies from the next
// page on, with a canvas remade at the new metrics.
void TvoPrintDevice::NewPage() {
  CheckPrinting();
  FlushPage();
  ++pageNumber_;
  backend_->ProcessMessages();
  if (onNewPage) onNewPage();
  if (devModeChanged_ && devMode_) {
    backend_->ResetPage(*devMode_);
    devModeChanged_ = false;
    MakeCanvas(Metrics());
  }
  backend_->StartPage();
}

void TvoPrintDevice::EndDoc() {
  CheckPrinting();
  // The guard resets the job state and the handle even when the backend throws.
  struct Reset {
    TvoPrintDevice& device;
    ~Reset() {
      device.printing_ = false;
      device.aborted_ = false;
      device.jobAborted_ = false;
      device.pageNumber_ = 0;
      device.Handle(0);
    }
  } reset{*this};
  if (aborted_) {
    // Cancelled from the wait window: the platform's job is dropped, not finished.
    if (!jobAborted_) backend_->AbortDoc();
  } else {
    FlushPage();
    backend_->EndDoc();
  }
}

// jobAborted_ keeps EndDoc from calling AbortDoc a second time. EndDoc runs even when AbortDoc
// throws, and the exception is then rethrown.
void TvoPrintDevice::Abort() {
  CheckPrinting();
  aborted_ = true;
  jobAborted_ = true;
  try {
    backend_->AbortDoc();
  } catch (...) {
    EndDoc();
    throw;
  }
  EndDoc();
}

namespace {

// A function-local static, built on first use.
struct DeviceSlot {
  std::shared_ptr<PrintBackend> backend = std::make_shared<NoPrintBackend>();
  std::unique_ptr<TvoPrintDevice> device;
};

DeviceSlot& Slot() {
  static DeviceSlot slot;
  return slot;
}

}  // namespace

// The device is made on first use with the slot's current backend.
TvoPrintDevice& PrintDevice() {
  auto& slot = Slot();
  if (!slot.device) slot.device = std::make_unique<TvoPrintDevice>(slot.backend);
  return *slot.device;
}

// A null backend is replaced. An existing device is switched, which throws while it is printing.
void SetPrintBackend(std::shared_ptr<PrintBackend> backend) {
  auto& slot = Slot();
  slot.backend = backend ? std::move(backend) : std::make_shared<NoPrintBackend>();
  if (slot.device) slot.device->SetBackend(slot.backend);
}

// A job left unfinished is aborted; errors are swallowed because this is a destructor.
TvoPrintJob::~TvoPrintJob() {
  if (!device_.Printing()) return;
  try {
    device_.Abort();
  } catch (...) {
  }
}

void TvoPrintJob::Finish() {
  device_.EndDoc();
}

}  // namespace tolvaren
