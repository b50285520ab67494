// slingerpotvast --image and --list as a user runs them: exit status, stdout and stderr.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "command_runner.h"
#include "platform/host/pc/image_builder.h"

namespace {

class ImageCommand : public ::testing::Test {
protected:
    std::string writeImage(const ImageBuilder& b) { return dir_.write("image.bin", b.image()); }
    Outcome run(const std::string& arguments) { return dir_.run(arguments); }
    CommandDir dir_;
};

void firstBlockLast(ImageBuilder& b) {
    b.startChain(0x0253);
    b.dosBlock(0x0010);
    b.endChain();
}
void chainOf130(ImageBuilder& b) {
    b.startChain(0x0253);
    for (int i = 0; i < 129; ++i) b.dosBlock(0x0001);
    b.freeBlock(0x0001);
    b.endChain();
}
void sizeLoopsToItself(ImageBuilder& b) {
    b.startChain(0x0253);
    b.dosBlock(0xFFFF);
}

TEST_F(ImageCommand, UnfollowableChainsShowTheChainErrorAndEndNormally) {
    const struct { const char* what; void (*build)(ImageBuilder&); } cases[] = {
        {"first block 5Ah", firstBlockLast},
        {"130 blocks", chainOf130},
        {"size leading back to itself", sizeLoopsToItself},
    };
    for (const auto& c : cases) {
        ImageBuilder b;
        c.build(b);
        Outcome o = run("--image " + writeImage(b) + " --keys Space --screens");
        EXPECT_EQ(o.status, 0) << c.what << o.err;
        EXPECT_NE(o.out.find("\nFout in MCB-ketting."), std::string::npos) << c.what;
        EXPECT_NE(o.out.find("\nGeheugenindeling kan niet gereconstrueerd worden."), std::string::npos) << c.what;

        Outcome listed = run("--list --image " + writeImage(b));
        EXPECT_EQ(listed.status, 1) << c.what;
        EXPECT_EQ(listed.out, "") << c.what;
        EXPECT_NE(listed.err.find("cannot be followed"), std::string::npos) << c.what << listed.err;
    }
}

TEST_F(ImageCommand, UnusableImagesEndWithOneLineAndStatusOne) {
    std::string empty = dir_.write("empty.bin", {});
    const std::string absent = dir_.path() + "/absent.bin";
    const struct { const char* what; std::string arguments; std::string says; } cases[] = {
        {"missing file", "--image " + absent, "slingerpotvast: '" + absent + "': No such file or directory\n"},
        {"directory", "--image " + dir_.path(), "slingerpotvast: '" + dir_.path() + "': is a directory, not a memory image\n"},
        {"empty file", "--image " + empty, "slingerpotvast: '" + empty + "': empty file, not a memory image\n"},
        {"empty file with --list", "--list --image " + empty, "slingerpotvast: '" + empty + "': empty file, not a memory image\n"},
        {"empty pipe", "--list --image - </dev/null", "slingerpotvast: standard input: empty file, not a memory image\n"},
    };
    for (const auto& c : cases) {
        Outcome o = run(c.arguments);
        EXPECT_EQ(o.status, 1) << c.what;
        EXPECT_EQ(o.out, "") << c.what;
        EXPECT_EQ(o.err, c.says) << c.what;
    }
}

TEST_F(ImageCommand, AnImageWithoutAListOfListsNeedsLol) {
    ImageBuilder b;
    b.mcb(0x0253, 'M', 0x0008, 0x0010);
    b.mcb(0x0264, 'Z', 0x0008, 0x0100);
    b.word(0x0070, 0x0024, 0x0253);
    std::string image = writeImage(b);
    Outcome searched = run("--list --image " + image);
    EXPECT_EQ(searched.status, 1);
    EXPECT_NE(searched.err.find("--lol"), std::string::npos) << searched.err;

    Outcome given = run("--list --image " + image + " --lol 0070:0026");
    EXPECT_EQ(given.status, 0) << given.err;
    EXPECT_NE(given.out.find("0253\tM\t0008\t256\t0000\tDOS\n"), std::string::npos) << given.out;

    Outcome malformed = run("--list --image " + image + " --lol 0070");
    EXPECT_EQ(malformed.status, 2);
}

TEST_F(ImageCommand, TheDemoIsListedByDefault) {
    Outcome o = run("--list");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("\nletter\tpsp\tenvironment\tsize\tname\nA\t"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\tC:\\UTILS\\SLINGER.COM\n"), std::string::npos) << o.out;
}

}  // namespace
