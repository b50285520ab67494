// Google Benchmark figures of the host build on the simulated PC: the overview redraw,
// a detail screen, the scan of a 100-block chain and of the demo machine, and the report
// of the demo's first megabyte with its --map picture.
#include <benchmark/benchmark.h>

#include <sstream>

#include "bench_machines.h"
#include "platform/host/pc/simulated_pc.h"
#include "platform/host/report/first_megabyte.h"
#include "platform/host/report/memory_map.h"
#include "scan/scan.h"
#include "views/views.h"

namespace {

// Cells written per iteration and the time per cell written.
void countCells(benchmark::State& state, const SimulatedPc& pc, uint64_t before) {
    double cells = static_cast<double>(pc.cellsWritten() - before);
    state.counters["cells"] = benchmark::Counter(cells, benchmark::Counter::kAvgIterations);
    state.counters["time/cell"] = benchmark::Counter(cells, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void OverviewRedraw(benchmark::State& state) {
    SimulatedPc pc;
    setUpDemo(pc);
    uint64_t before = pc.cellsWritten();
    for (auto _ : state) drawOverview();
    countCells(state, pc, before);
}
BENCHMARK(OverviewRedraw);

void DetailDraw(benchmark::State& state) {
    SimulatedPc pc;
    setUpDemo(pc);
    uint64_t before = pc.cellsWritten();
    for (auto _ : state) drawDetailOnce(pc, detailProgram);
    countCells(state, pc, before);
}
BENCHMARK(DetailDraw);

void ScanHundredBlocks(benchmark::State& state) {
    SimulatedPc pc;
    setUpHundredBlocks(pc);
    for (auto _ : state) benchmark::DoNotOptimize(scanMemory());
}
BENCHMARK(ScanHundredBlocks);

void ScanDemo(benchmark::State& state) {
    SimulatedPc pc;
    setUpDemo(pc);
    for (auto _ : state) benchmark::DoNotOptimize(scanMemory());
}
BENCHMARK(ScanDemo);

// The walks beside the scan and the SVG of them, as --map does on the demo machine.
void MapOfTheDemo(benchmark::State& state) {
    SimulatedPc pc;
    setUpDemo(pc);
    for (auto _ : state) {
        FirstMegabyte first = readFirstMegabyte(pc);
        MapInput input;
        input.title = "the demo";
        input.first = &first;
        input.absent = absentFromImage(static_cast<uint32_t>(pc.image().size()), nullptr);
        std::ostringstream svg;
        writeMemoryMap(input, svg);
        benchmark::DoNotOptimize(svg.str().size());
    }
}
BENCHMARK(MapOfTheDemo);

}  // namespace

BENCHMARK_MAIN();
