#pragma once
// Everything the report reads of the first megabyte beside the scan: the chain as DOS
// walks it, what lies where, the device drivers, the interrupt vectors and free memory.
// Read once, on the simulated PC that holds the image; nothing is written to it.
#include <string>
#include <vector>

#include "platform/host/report/chain_walk.h"
#include "platform/host/report/device_chain.h"
#include "platform/host/report/free_memory.h"
#include "platform/host/report/memory_places.h"
#include "platform/host/report/vector_table.h"

class SimulatedPc;

struct FirstMegabyte {
    MemoryPlaces places;  // the chain (places.walk()) and what lies where
    DeviceChain devices;
    VectorTable vectors;
    FreeMemory memory;

    const ChainWalk& chain() const { return places.walk(); }
    // The warnings of the walks, devices first, then vectors, then memory.
    std::vector<std::string> warnings() const;
};

// On pc, the current PC (SimulatedPc::current()), with its image and list of lists set.
FirstMegabyte readFirstMegabyte(SimulatedPc& pc);
