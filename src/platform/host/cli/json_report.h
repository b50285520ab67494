#pragma once
// --json: the whole report of one image as one JSON document (format described in the
// man page). Texts read from memory are objects {"text": ..., "hex": ...}: "text" has
// each byte as its CP437 glyph, as the screens show it (00h as a blank), "hex" the raw
// bytes, two upper-case hex digits a byte, so nothing is lost.
#include <iosfwd>

#include "platform/host/cli/image_report.h"

void printJsonReport(const ImageReport& report, const ImageSource& source, std::ostream& out);
