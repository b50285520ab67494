#pragma once
// --map FILE: the picture of the first megabyte (report/memory_map.h) of the PC's image,
// written to FILE, or to standard output for "-".
#include <iosfwd>
#include <string>

#include "platform/host/cli/image_report.h"

class SimulatedPc;

// The report it draws is gathered on pc (the current PC), or with untouched on a PC of its
// own with pc's image, so a run that follows on pc (--screens) starts on a PC no scan has
// touched: its clock, its text page. False with the reason in error when FILE cannot be
// written.
bool writeMapFile(SimulatedPc& pc, bool untouched, const ImageSource& source, const std::string& path,
                  std::ostream& standardOutput, std::string& error);
