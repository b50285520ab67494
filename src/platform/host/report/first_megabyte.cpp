#include "platform/host/report/first_megabyte.h"

#include "platform/host/pc/simulated_pc.h"

std::vector<std::string> FirstMegabyte::warnings() const {
    std::vector<std::string> all = devices.warnings;
    all.insert(all.end(), vectors.warnings.begin(), vectors.warnings.end());
    all.insert(all.end(), memory.warnings.begin(), memory.warnings.end());
    return all;
}

FirstMegabyte readFirstMegabyte(SimulatedPc& pc) {
    FirstMegabyte first;
    first.places = MemoryPlaces(pc, walkChain(pc));
    first.devices = walkDeviceChain(pc, first.places);
    first.vectors = readVectorTable(pc, first.places);
    first.memory = readFreeMemory(pc, first.chain());
    return first;
}
