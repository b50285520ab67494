// Writes the demo machine as a raw 1 MB memory image (conventional memory, then zeros up
// to 1 MB), for timing --list on a file: bench-write-image FILE
#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/host/pc/machines.h"
#include "platform/host/pc/simulated_pc.h"

int main(int argc, char** argv) {
    constexpr size_t megabyte = 0x100000;
    if (argc != 2) {
        std::fputs("usage: bench-write-image FILE\n", stderr);
        return 2;
    }
    SimulatedPc pc;
    buildMachine("demo", pc);
    std::vector<uint8_t> image = pc.image();
    image.resize(megabyte, 0);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return out ? 0 : 1;
}
