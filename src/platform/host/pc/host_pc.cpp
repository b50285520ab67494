// The pc:: seam of the console on the simulated PC.
#include <algorithm>
#include <cstring>

#include "console/pc.h"
#include "platform/host/pc/simulated_pc.h"

namespace pc {

namespace {
SimulatedPc& machine() { return SimulatedPc::current(); }
constexpr uint16_t lastCell = pageCells;

// The cells from cell on that lie on the page, at most count; an access that runs off
// the page is cut there and counted.
uint16_t cellsOnPage(uint16_t cell, uint16_t count) {
    uint16_t room = cell < lastCell ? static_cast<uint16_t>(lastCell - cell) : 0;
    if (count <= room) return count;
    machine().countOffPageCellAccess();
    return room;
}
}  // namespace

bool monochromeAdapter() { return machine().monochrome(); }
uint8_t videoMode() { return machine().mode(); }
void setVideoMode(uint8_t mode) { machine().setMode(mode); }
uint16_t textLayout() { return machine().textLayout(); }
void loadRomFont(uint8_t height) { machine().loadRomFont(height); }
uint16_t cursorShape() { return machine().cursorShape(); }
void setCursorShape(uint16_t shape) { machine().setCursorShape(shape); }
void setCursorPosition(uint8_t row0, uint8_t column0) { machine().setHardwareCursor(row0, column0); }

uint16_t putShownCells(uint16_t cell, const char* bytes, uint16_t count, uint8_t attribute, uint32_t stopMask) {
    count = cellsOnPage(cell, count);
    uint16_t* page = machine().page() + cell;
    uint16_t high = static_cast<uint16_t>(attribute << 8);
    uint16_t i = 0;
    for (; i < count; ++i) {
        uint8_t byte = static_cast<uint8_t>(bytes[i]);
        if (byte < 32 && ((stopMask >> byte) & 1u) != 0) break;
        page[i] = static_cast<uint16_t>(high | byte);
    }
    machine().countCellsWritten(i);
    return i;
}

void fillCells(uint16_t cell, uint16_t count, uint16_t cellWord) {
    count = cellsOnPage(cell, count);
    if (count == 0) return;
    std::fill_n(machine().page() + cell, count, cellWord);
    machine().countCellsWritten(count);
}

uint16_t readCell(uint16_t cell) { return cellsOnPage(cell, 1) == 1 ? machine().page()[cell] : 0; }

void moveCells(uint16_t dst, uint16_t src, uint16_t count) {
    count = std::min(cellsOnPage(dst, count), cellsOnPage(src, count));
    if (count == 0) return;
    std::memmove(machine().page() + dst, machine().page() + src, count * sizeof(uint16_t));
}

uint16_t borrowPage() { return machine().lendPage(); }
void returnPage(uint16_t bufferSegment) { machine().takePageBack(bufferSegment); }

void copyPageOut(uint16_t segment, uint16_t bufferSegment) {
    if (bufferSegment != SimulatedPc::lentPageSegment || !machine().pageLent()) return;
    uint32_t base = static_cast<uint32_t>(segment) * 16;
    uint16_t* buffer = machine().lentPage();
    for (uint16_t i = 0; i < pageCells; ++i) {
        buffer[i] = static_cast<uint16_t>(machine().readLinear(base + 2u * i) |
                                          (machine().readLinear(base + 2u * i + 1) << 8));
    }
}

// Writes land only where the display's page is; elsewhere the image is read-only.
void copyPageIn(uint16_t segment, uint16_t bufferSegment) {
    if (bufferSegment != SimulatedPc::lentPageSegment || !machine().pageLent()) return;
    uint32_t base = static_cast<uint32_t>(segment) * 16;
    if (base != machine().pageLinear()) return;
    std::memcpy(machine().page(), machine().lentPage(), pageCells * sizeof(uint16_t));
    machine().countCellsWritten(pageCells);
}

uint8_t byteAtB000() { return machine().readLinear(SimulatedPc::monoPageLinear); }

bool keyWaiting() { return machine().keyWaiting(); }
uint16_t readKey() { return machine().readKey(); }
uint16_t tickCount() { return machine().tickCount(); }
void queueTone(uint16_t divisor, uint8_t ticks) { machine().queueTone(divisor, ticks); }
bool tonesPending() { return machine().tonesPending(); }
void restoreSound() { machine().restoreSound(); }
void reportOutcome(RunOutcome outcome) { machine().setStoppedShort(outcome == RunOutcome::stoppedShort); }
void exitProgram(uint8_t code) { machine().exitProgram(code); }

}  // namespace pc
