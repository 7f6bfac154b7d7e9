#pragma once

#include <string>

// Prints the filled roster of a data file to pdf as its roster's page setup says, through the
// report engine and Qt's PDF output that the window's print uses. The file is written whole
// under a name of its own and renamed into place. False, after saying why, when nothing was
// printed.
bool PrintDataFileToPdf(const std::string& dataFile, const std::string& pdf);
