// fuzz-screens: the whole run (start screen, scan, overview, detail screens, help) on a
// laid-out memory image, the keys taken from the input's tail one at a time whenever
// the program waits for one, on the virtual clock. Every cell access must stay on the
// page, the cursor on the screen, every call within its range, and the run must end:
// by itself, or when the keys run out.
#include <cstddef>
#include <cstdint>

#include "check.h"
#include "console/console.h"
#include "console/fault.h"
#include "memory_layout.h"
#include "platform/host/pc/simulated_pc.h"
#include "scan/tables.h"
#include "shell/program.h"

namespace {

constexpr size_t mostKeys = 128;  // enough for any path through the screens

constexpr uint16_t letterKey(char c) { return static_cast<uint16_t>(0x1E00 | static_cast<uint8_t>(c)); }

// Words of scan code << 8 | character, as INT 16h gives them.
constexpr uint16_t keyTable[] = {
    0x011B,          // Esc
    0x3B00,          // F1
    letterKey('A'), letterKey('B'), letterKey('C'), letterKey('D'), letterKey('E'), letterKey('F'),
    letterKey('G'), letterKey('H'), letterKey('I'), letterKey('J'), letterKey('K'), letterKey('L'),
    letterKey('M'), letterKey('N'), letterKey('O'), letterKey('P'),
    letterKey('a'), letterKey('p'), letterKey('q'),
    0x1C0D,          // Enter
    0x3920,          // space
    0x3C00,          // F2
    0x4800,          // cursor up
    0x1B00,          // NUL + scan code 27, not Esc
    0x5400,          // Shift-F1
    0x48E0,          // E0h: the cursor keys of an enhanced keyboard
    0x0082,          // e acute
    0x0000,          // NUL + NUL
    0x1A1B,          // Ctrl-[ : character 27
    letterKey('Z'),
};
constexpr size_t keyKinds = sizeof keyTable / sizeof keyTable[0];

struct KeysRanOut {};

void checkCursor() {
    FUZZ_CHECK(cursorRow() >= 1 && cursorRow() <= screenRows);
    FUZZ_CHECK(cursorColumn() >= 1 && cursorColumn() <= screenColumns);
}

class FuzzKeys : public Frontend {
public:
    FuzzKeys(const uint8_t* keys, size_t count) : keys_(keys), count_(count < mostKeys ? count : mostKeys) {}
    void keyboardIdle(SimulatedPc& pc) override {
        if (pc.emptyPollsInARow() < SimulatedPc::idlePollsBeforeKey) return;
        checkCursor();
        FUZZ_CHECK(pc.offPageCellAccesses() == 0);
        if (next_ == count_) throw KeysRanOut{};
        pc.pushKey(keyTable[keys_[next_++] % keyKinds]);
    }

private:
    const uint8_t* keys_;
    size_t count_;
    size_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryLayout layout = decodeLayout(data, size);
    SimulatedPc pc;
    layout.install(pc);
    clearTables();
    FuzzKeys keys(layout.tail, layout.tailSize);
    pc.setFrontend(&keys);
    try {
        runProgram();
    } catch (const ProgramExit& exit) {
        FUZZ_CHECK(exit.code == 0);
    } catch (const KeysRanOut&) {
    }
    pc.setFrontend(nullptr);
    checkCursor();
    FUZZ_CHECK(faultCount() == 0);
    FUZZ_CHECK(pc.offPageCellAccesses() == 0);
    FUZZ_CHECK(pc.readsOutsideAddressSpace() == 0);
    return 0;
}
