#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The command line of tolvaren-host: which exports to call, with which record.
struct HostArgs {
  std::vector<std::string> exports;  // called in order, in one process
  std::string library;               // libTolvaren.so; default: beside the host
  std::string server = "sqlite:";
  std::string database = "DPK";
  std::string user = "SA";
  std::string login = "sa";
  std::string password;
  std::string condition;
  std::string personSource;
  bool autoRefresh = false;
  std::int32_t mcid = -1;  // no start roster: the first one listed
  std::string mcidList;
  std::string moduleList;
  std::uint64_t window = 0;
  bool personSourceIsParam = false;
  // After a data-file export that wrote its file: a copy of it here, and the same sheet as
  // Excel (.xlsx) and HTML (.html) beside the copy.
  std::string saveAs;
  // After a data-file export that wrote its file: the filled roster printed to this PDF file
  // with its roster's page setup.
  std::string printPdf;
  bool help = false;  // --help: the usage, nothing called
};

// Throws std::invalid_argument with a message for the user.
HostArgs ParseHostArgs(int argc, char** argv);
const char* HostUsage();
