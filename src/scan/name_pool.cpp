#include "scan/name_pool.h"

namespace {

// The fixed names at the pool's start, the paths behind them; resetNamePool writes the
// fixed ones, so a name is one offset into one array.
constexpr char fixedNames[] = "MCB VrijDOSshell";
constexpr uint16_t fixedNamesLength = sizeof fixedNames - 1;

char namePool[fixedNamesLength + pathPoolBytes];
char* const pathPool = namePool + fixedNamesLength;
uint16_t pathPoolUsed = 0;

}  // namespace

const NameRef freeBlockName{0, 8};
const NameRef dosName{8, 3};
const NameRef shellName{11, 5};

void resetNamePool() {
    for (uint16_t i = 0; i < fixedNamesLength; ++i) namePool[i] = fixedNames[i];
    pathPoolUsed = 0;
}

char* nameSpace(uint16_t& room) {
    uint16_t left = static_cast<uint16_t>(pathPoolBytes - pathPoolUsed);
    room = left < maxPathLength ? left : maxPathLength;
    return pathPool + pathPoolUsed;
}

NameRef keepName(uint16_t length) {
    NameRef name{static_cast<uint16_t>(fixedNamesLength + pathPoolUsed), length};
    pathPoolUsed = static_cast<uint16_t>(pathPoolUsed + length);
    return name;
}

const char* nameBytes(NameRef name) {
    return namePool + name.offset;
}

bool sameName(NameRef a, NameRef b) {
    if (a.length != b.length) return false;
    const char* x = nameBytes(a);
    const char* y = nameBytes(b);
    for (uint16_t i = 0; i < a.length; ++i) {
        if (x[i] != y[i]) return false;
    }
    return true;
}
