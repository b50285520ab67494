#pragma once
// --qmp: one snapshot of a running QEMU guest's memory as its CPU sees it, read into the
// simulated PC as a raw image. Connect, greeting, qmp_capabilities, query-status,
// query-cpus-fast; stop the guest if it runs; memsave {val 0, size 110000h, cpu-index 0}
// into a private temporary file; cont if it ran before. The guest is stopped for as short
// as that read takes and never left stopped: not on an error, not on SIGINT, SIGTERM or
// SIGHUP (those wait until it runs again, then end the program as they would have).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/host/image/image_file.h"
#include "platform/host/pc/segment_offset.h"

class SimulatedPc;

constexpr uint32_t qmpSnapshotBytes = 0x110000;  // conventional and upper memory and the HMA

struct QmpSnapshot {
    std::string address;       // as given to --qmp
    std::string statusBefore;  // query-status: "running", "paused", "prelaunch", ...
    bool stopped = false;      // the guest ran, so it was stopped for the read and let go on
    int64_t stoppedMicroseconds = 0;  // from sending stop to cont's reply
};

// False with why in error (the caller names the address). A failure that may leave the
// guest stopped says so.
bool takeQmpSnapshot(const std::string& address, const std::optional<SegmentOffset>& lol, SimulatedPc& pc,
                     QmpSnapshot& snapshot, ImageLoad& load, std::string& error);
