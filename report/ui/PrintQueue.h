#pragma once

#include <string>

#include "report/device/PrintBackend.h"

namespace tolvaren {

// A finished PDF handed to a CUPS queue through the desktop's lp: the queue, the job's title,
// and the copies and sides of the device mode (when it sets them). Empty when the scheduler took
// the job; else why not (lp's own words when it said any).
std::string SendPdfToQueue(const std::string& queue, const std::string& pdf,
                           const std::string& title, const TvoDevMode& devMode);

}  // namespace tolvaren
