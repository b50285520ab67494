#include "bench_machines.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/fault.h"
#include "platform/host/pc/image_builder.h"
#include "platform/host/pc/machines.h"
#include "platform/host/pc/simulated_pc.h"
#include "scan/scan.h"
#include "scan/tables.h"
#include "views/views.h"

namespace {

constexpr uint16_t escKey = 0x011B;

void startConsole() {
    installFaultPolicy();
    clearTables();
    initScreen();
}

void scanOrDie() {
    if (scanMemory() != ChainEnd::lastBlock) {
        std::fputs("bench: the machine's chain cannot be read\n", stderr);
        std::exit(1);
    }
}

}  // namespace

void setUpDemo(SimulatedPc& pc) {
    buildMachine("demo", pc);
    startConsole();
    scanOrDie();
}

void setUpHundredBlocks(SimulatedPc& pc) {
    ImageBuilder b;
    b.startChain(0x0253);
    b.dosBlock(0x0100);
    b.program({{"COMSPEC=C:\\COMMAND.COM", "PROMPT=$P$G", "PATH=C:\\DOS"}, std::nullopt, "", 0x0010, 0x00A0});
    for (int i = 0; i < 48; ++i) {
        b.program({{"COMSPEC=C:\\COMMAND.COM", "PROMPT=$P$G", "PATH=C:\\DOS;C:\\UTILS", "TEMP=C:\\TEMP"},
                   "C:\\UTILS\\TSR" + std::to_string(i) + ".COM", " /Q", 0, 0x0040});
    }
    b.freeBlock(0x0100);
    b.endChain();
    b.install(pc);
    startConsole();
    scanOrDie();
    if (blockCount != 100) {
        std::fprintf(stderr, "bench: the chain has %d blocks, not 100\n", blockCount);
        std::exit(1);
    }
}

void drawDetailOnce(SimulatedPc& pc, int16_t program) {
    pc.pushKey(escKey);
    showProgramDetail(program);
}
