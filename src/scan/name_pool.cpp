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

NameRef startName() { return NameRef{static_cast<uint16_t>(fixedNamesLength + pathPoolUsed), 0}; }

bool appendToName(NameRef& name, uint8_t byte) {
    if (pathPoolUsed >= pathPoolBytes) return false;
    pathPool[pathPoolUsed++] = static_cast<char>(byte);
    ++name.length;
    return true;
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
