#pragma once
// What must hold of the report of the first megabyte on any image: every walk ended
// within its bounds, the device headers it lists lie whole in the image and each once,
// the vectors are all 256, the chain goes upwards, the free blocks and their totals are
// the chain's own, and where both the scan and the walk read the chain whole they read
// the same blocks; the map's slots tile each band in address order, and the map is
// written to the end.
#include "platform/host/cli/image_report.h"

class SimulatedPc;

void checkFirstMegabyte(const ImageReport& report, const SimulatedPc& pc);
