// The built-in machines lead to the runs they are there for.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/pc/machines.h"
#include "platform/host/pc/simulated_pc.h"
#include "scan/chain_reader.h"
#include "scan/dos_memory.h"
#include "scan/name_pool.h"
#include "scan/scan.h"
#include "scan/segments.h"
#include "scan/tables.h"

namespace {

// Installs the built-in machines one by one, scans their memory and checks that each gives the
// outcome it is meant to show. The scan fills global tables, so clearTables() runs before each
// scan, and the tests then read the block and program rows, which are numbered from 1. Names are
// turned into strings by their stored length. The demo machine is examined more closely, for the
// variety of blocks and programs it has to offer.
std::string name(NameRef n) { return std::string(nameBytes(n), n.length); }

// Environment strings of a program, counted as the detail screen reads them.
int environmentStrings(const ProgramEntry& p) {
    EnvironmentCursor cursor(toSegment(p.environmentSegment));
    int strings = 0;
    // The inner loop reads each string through its closing 0, so the next nextString() call starts
    // at the string behind it.
    for (; cursor.nextString(); ++strings) {
        while (cursor.nextByte() != 0) {
        }
    }
    return strings;
}

TEST(Machines, EachMachineScansToItsOutcome) {
    const struct { const char* machine; bool chainReadable; int16_t programs; } cases[] = {
        {"demo", true, 9}, {"sixteen", true, 16}, {"crowded", true, 20}, {"empty", true, 0}, {"broken", false, 0},
        {"upper", true, 5},
    };
    for (const auto& c : cases) {
        SimulatedPc pc;
        ASSERT_TRUE(buildMachine(c.machine, pc)) << c.machine;
        clearTables();
        EXPECT_EQ(scanMemory() == ChainEnd::lastBlock, c.chainReadable) << c.machine;
        // The program count is compared only where the chain could be followed; for the broken
        // machine the failed scan is the whole outcome.
        if (c.chainReadable) {
            EXPECT_EQ(programCount, c.programs) << c.machine;
        }
    }
}

TEST(Machines, TheDemoLooksLikeADos6Machine) {
    SimulatedPc pc;
    ASSERT_TRUE(buildMachine("demo", pc));
    clearTables();
    ASSERT_EQ(scanMemory(), ChainEnd::lastBlock);
    EXPECT_EQ(toSegment(blockTable[1].ownerSegment), 0x0008);
    // Each flag stays set once some row has shown the feature, so the order of the blocks in the
    // demo does not matter.
    bool shell = false, freeBlock = false, longPath = false, manyStrings = false, splitProgram = false;
    for (int16_t b = 1; b <= blockCount; ++b) {
        std::string n = name(blockTable[b].name);
        shell = shell || n == "shell";
        freeBlock = freeBlock || n == "MCB Vrij";
        // A block whose owner also holds blocks before and after another owner's.
        for (int16_t a = 1; a + 1 < b; ++a) {
            // With owners P, Q, P in rows 3, 4 and 5 this holds for a = 3 and b = 5. The block
            // between must not be free, and the environment test leaves out DOS's own blocks,
            // which have none.
            if (blockTable[a].ownerSegment == blockTable[b].ownerSegment &&
                blockTable[a + 1].ownerSegment != blockTable[b].ownerSegment && blockTable[a + 1].ownerSegment != 0 &&
                blockTable[b].environmentSegment != 0) {
                splitProgram = true;
            }
        }
    }
    for (int16_t p = 1; p <= programCount; ++p) {
        longPath = longPath || name(programTable[p].name).size() > 36;
        manyStrings = manyStrings || environmentStrings(programTable[p]) > 8;
    }
    EXPECT_TRUE(shell);
    EXPECT_TRUE(freeBlock);
    EXPECT_TRUE(longPath);
    EXPECT_TRUE(manyStrings);
    EXPECT_TRUE(splitProgram);
    // The running program is loaded last, so it has the last row of the table.
    EXPECT_EQ(name(programTable[programCount].name), "C:\\UTILS\\SLINGER.COM");
    // The running program's block runs to the top of conventional memory.
    EXPECT_EQ(toSegment(mcbSegment) + 1 + readMemoryWord(toSegment(mcbSegment), 3), 0xA000);
}

// The comparison covers the order as well as the names, so a machine added or moved must be
// changed here too.
TEST(Machines, NamesAreListedAndUnknownOnesRefused) {
    EXPECT_EQ(machineNames(), (std::vector<std::string>{"demo", "sixteen", "crowded", "empty", "broken", "upper"}));
    SimulatedPc pc;
    EXPECT_FALSE(buildMachine("nonesuch", pc));
}

}  // namespace
