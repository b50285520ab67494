// --json's "source": where the memory came from, for a built-in machine, a file and
// standard input (a running QEMU: test_qmp_command.cpp); the "image" object beside it
// keeps its fields.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "command_runner.h"
#include "fake_qmp_server.h"

namespace {

using Json = nlohmann::json;

TEST(JsonSource, SaysWhereTheMemoryCameFrom) {
    CommandDir dir;
    std::string file = dir.write("dump.bin", fakeGuestMemory());
    const struct {
        std::string args;
        Json source;
    } cases[] = {
        {"--json", Json{{"kind", "machine"}, {"name", "demo"}}},
        {"--json --machine upper", Json{{"kind", "machine"}, {"name", "upper"}}},
        {"--json --image " + file, Json{{"kind", "file"}, {"path", file}}},
        {"--json --image - < " + file, Json{{"kind", "standard-input"}}},
    };
    for (const auto& c : cases) {
        Outcome o = dir.run(c.args);
        ASSERT_EQ(o.status, 0) << c.args << o.err;
        Json document = Json::parse(o.out);
        EXPECT_EQ(document["source"], c.source) << c.args;
        EXPECT_TRUE(document["image"].contains("bytes")) << c.args;
    }
    Json image = Json::parse(dir.run("--json --image " + file).out)["image"];
    EXPECT_EQ(image["file"], file);
    EXPECT_EQ(image["standardInput"], false);
    EXPECT_EQ(image["format"], "raw");
}

}  // namespace
