// Runs one measured step a number of times with callgrind's instrumentation on around
// it only, and prints the cells the steps wrote; run under
//   valgrind --tool=callgrind --instr-atstart=no bench-count STEP REPEATS
// STEP: overview, detail, scan100, scandemo.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_machines.h"
#include "platform/host/pc/simulated_pc.h"
#include "scan/scan.h"
#include "views/views.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: bench-count overview|detail|scan100|scandemo REPEATS\n", stderr);
        return 2;
    }
    const char* step = argv[1];
    long repeats = std::strtol(argv[2], nullptr, 10);
    SimulatedPc pc;
    if (std::strcmp(step, "scan100") == 0) {
        setUpHundredBlocks(pc);
    } else {
        setUpDemo(pc);
    }
    void (*measured)(SimulatedPc&) = nullptr;
    if (std::strcmp(step, "overview") == 0) {
        measured = [](SimulatedPc&) { drawOverview(); };
    } else if (std::strcmp(step, "detail") == 0) {
        measured = [](SimulatedPc& p) { drawDetailOnce(p, detailProgram); };
    } else if (std::strcmp(step, "scan100") == 0 || std::strcmp(step, "scandemo") == 0) {
        measured = [](SimulatedPc&) { scanMemory(); };
    } else {
        std::fprintf(stderr, "bench-count: unknown step %s\n", step);
        return 2;
    }
    measured(pc);  // warm: the first run pays for nothing the others do not
    uint64_t before = pc.cellsWritten();
    CALLGRIND_ZERO_STATS;
    CALLGRIND_START_INSTRUMENTATION;
    for (long i = 0; i < repeats; ++i) measured(pc);
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT("measured");
    std::printf("repeats %ld cells %llu\n", repeats, static_cast<unsigned long long>(pc.cellsWritten() - before));
    return 0;
}
