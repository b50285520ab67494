// DosMemory on the simulated PC: linear = segment * 16 + offset, no wrap at 1 MB.
#include "platform/host/pc/simulated_pc.h"
#include "scan/dos_memory.h"

uint8_t readMemoryByte(uint16_t segment, uint16_t offset) {
    return SimulatedPc::current().readLinear(static_cast<uint32_t>(segment) * 16 + offset);
}

void getListOfLists(uint16_t& segment, uint16_t& offset) {
    segment = SimulatedPc::current().lolSegment();
    offset = SimulatedPc::current().lolOffset();
}

// The running program is not in an image.
int32_t spareMemoryBytes() { return 0; }
