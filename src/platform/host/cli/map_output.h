#pragma once
// --map FILE: the picture of the first megabyte (report/memory_map.h) of the report's
// image, written to FILE, or to standard output for "-".
#include <iosfwd>
#include <string>

#include "platform/host/cli/image_report.h"

// False with the reason in error when FILE cannot be written.
bool writeMapFile(const ImageReport& report, const ImageSource& source, const std::string& path, std::ostream& standardOutput,
                  std::string& error);
