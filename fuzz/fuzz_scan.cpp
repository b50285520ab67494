// fuzz-scan: the whole scan (walk, naming, program table) on a laid-out memory image,
// then the table invariants, checked against a fresh walk of the same memory; then the
// report of the first megabyte beside it (first_megabyte_properties.h).
#include <cstddef>
#include <cstdint>

#include "check.h"
#include "first_megabyte_properties.h"
#include "console/console.h"
#include "console/fault.h"
#include "memory_layout.h"
#include "platform/host/cli/image_report.h"
#include "platform/host/pc/simulated_pc.h"
#include "scan/scan.h"
#include "scan/tables.h"
#include "scan_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryLayout layout = decodeLayout(data, size);
    SimulatedPc pc;
    layout.install(pc);
    installFaultPolicy();
    clearTables();
    initScreen();
    checkScanProperties(scanMemory());
    FUZZ_CHECK(faultCount() == 0);
    checkFirstMegabyte(gatherReport(pc, ImageSource{}), pc);
    FUZZ_CHECK(pc.readsOutsideAddressSpace() == 0);
    FUZZ_CHECK(pc.offPageCellAccesses() == 0);
    return 0;
}
