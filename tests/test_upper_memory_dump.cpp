// A dump of conventional memory alone (640 KB, as DOSBox's debugger and most dumpers write
// it) from a machine with upper memory: the programs loaded high are not in it, and the
// user is told so once, in every mode.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "command_runner.h"
#include "platform/host/pc/machines.h"
#include "platform/host/pc/simulated_pc.h"

namespace {

// Cuts the simulated upper machine's memory to a chosen length, saves it as a dump and runs the
// command on it, then checks the error stream and the JSON. In a 640 KB dump the header at 9FFFh
// is the last paragraph that fits (bytes 9FFF0h to 9FFFFh), so the chain can be followed one step,
// to a block beyond the end. The second test holds the two cases that must stay silent.
constexpr size_t conventionalBytes = 0xA0000;

std::vector<uint8_t> upperMachine() {
    SimulatedPc pc;
    // EXPECT rather than ASSERT: ASSERT returns without a value, which a function with a result
    // cannot do.
    EXPECT_TRUE(buildMachine("upper", pc));
    return pc.image();
}

// C800h * 16 = 819200, past the 655360 bytes that are kept.
const std::string missingHigh =
    "warning: programs loaded high are not in the dump: the list of lists names an upper memory chain at 9FFFh, "
    "and its block at C800h (byte 819200) lies outside the image\n";

TEST(UpperMemoryDump, ADumpThatStopsBelowUpperMemorySaysProgramsLoadedHighAreMissing) {
    CommandDir dir;
    std::vector<uint8_t> image = upperMachine();
    image.resize(conventionalBytes);
    std::string path = dir.write("640k.bin", image);
    const std::string prefix = "slingerpotvast: '" + path + "': ";

    Outcome listed = dir.run("--list=programs --image " + path);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.err, prefix + missingHigh);
    EXPECT_EQ(listed.out.find("MOUSE"), std::string::npos) << listed.out;

    Outcome screens = dir.run("--screens --keys Space,Esc --image " + path);
    EXPECT_EQ(occurrences(screens.err, "programs loaded high"), 1u) << screens.err;

    Outcome json = dir.run("--json --image " + path);
    ASSERT_EQ(json.status, 0) << json.err;
    nlohmann::json document = nlohmann::json::parse(json.out);
    const nlohmann::json& missing = document["image"]["upperMemoryMissing"];
    // operator[] gives null for a key that is not there, so the type is checked before the fields
    // are read.
    ASSERT_TRUE(missing.is_object()) << json.out.substr(0, 800);
    EXPECT_EQ(missing["firstUpperMcb"], "9FFF");
    EXPECT_EQ(missing["mcbOutside"], "C800");
    EXPECT_EQ(missing["byte"], 819200);
}

TEST(UpperMemoryDump, NothingIsSaidWhereTheUpperChainIsInTheDumpOrThereIsNone) {
    const struct { const char* what; size_t bytes; bool noUpperMemory; } cases[] = {
        {"the whole first megabyte", SimulatedPc::addressLimit, false},
        {"640 KB without upper memory (FFFFh at 66h)", conventionalBytes, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CommandDir dir;
        std::vector<uint8_t> image = upperMachine();
        image.resize(c.bytes);
        // 1160h + 26h + 66h = 11ECh: both bytes of the word must be FFh to make it FFFFh.
        if (c.noUpperMemory) image[0x1160 + 0x26 + 0x66] = image[0x1160 + 0x26 + 0x67] = 0xFF;
        std::string path = dir.write("image.bin", image);
        Outcome listed = dir.run("--list=programs --image " + path);
        EXPECT_EQ(listed.status, 0);
        EXPECT_EQ(listed.err, "");
        Outcome json = dir.run("--json --image " + path);
        EXPECT_TRUE(nlohmann::json::parse(json.out)["image"]["upperMemoryMissing"].is_null()) << c.what;
    }
}

}  // namespace
