#pragma once

#include <memory>

namespace tolvaren {

class TvoF1BookReport;

// The report's windows: the preview and the page setup dialog. The Qt layer installs the real
// ones; without windows the preview shows nothing and page setup is cancelled.
class ReportWindows {
 public:
  virtual ~ReportWindows() = default;
  // Shows the preview of the paginated report modally.
  virtual void Preview(TvoF1BookReport& report) = 0;
  // The page setup dialog; true when confirmed (the report then holds the new settings).
  virtual bool PageSetup(TvoF1BookReport& report) = 0;
};

class HeadlessReportWindows : public ReportWindows {
 public:
  void Preview(TvoF1BookReport&) override {}
  bool PageSetup(TvoF1BookReport&) override { return false; }
};

ReportWindows& CurrentReportWindows();
// Installs windows (null restores the headless default) and returns the previous ones.
std::shared_ptr<ReportWindows> SetCurrentReportWindows(std::shared_ptr<ReportWindows> windows);

}  // namespace tolvaren
