// slingerpotvast --image and --list as a user runs them: exit status, stdout and stderr.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/pc/image_builder.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ImageCommand : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/slinger-cmd-XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override {
        for (const char* f : {"/out", "/err", "/image.bin"}) std::remove((dir_ + f).c_str());
        ::rmdir(dir_.c_str());
    }
    std::string writeImage(const ImageBuilder& b) {
        std::string path = dir_ + "/image.bin";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.image().data()), static_cast<std::streamsize>(b.image().size()));
        return path;
    }
    Outcome run(const std::string& arguments) {
        std::string command = std::string(SLINGER_BINARY) + " " + arguments + " >" + dir_ + "/out 2>" + dir_ + "/err";
        int raw = std::system(command.c_str());
        Outcome o;
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        o.out = slurp(dir_ + "/out");
        o.err = slurp(dir_ + "/err");
        return o;
    }
    std::string dir_;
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

TEST_F(ImageCommand, ChainsThatCannotBeShownEndNormallyAndCannotBeListed) {
    const struct { const char* what; void (*build)(ImageBuilder&); std::string line; const char* listed; } cases[] = {
        {"first block 5Ah", firstBlockLast, "\nFout in MCB-ketting.", "cannot be followed"},
        {"size leading back to itself", sizeLoopsToItself, "\nFout in MCB-ketting.", "cannot be followed"},
        {"130 sound blocks", chainOf130, "\n" + std::string(23, ' ') + "Aantal programma's te groot !!!!!!!",
         "longer than the 100 blocks the program holds"},
    };
    for (const auto& c : cases) {
        ImageBuilder b;
        c.build(b);
        Outcome o = run("--image " + writeImage(b) + " --keys Space --screens");
        EXPECT_EQ(o.status, 0) << c.what << o.err;
        EXPECT_NE(o.out.find(c.line), std::string::npos) << c.what << o.out;

        Outcome listed = run("--list --image " + writeImage(b));
        EXPECT_EQ(listed.status, 1) << c.what;
        EXPECT_EQ(listed.out, "") << c.what;
        EXPECT_NE(listed.err.find(c.listed), std::string::npos) << c.what << listed.err;
        EXPECT_EQ(listed.err.find('\n'), listed.err.size() - 1) << c.what << listed.err;
    }
}

TEST_F(ImageCommand, UnusableImagesEndWithOneLineAndStatusOne) {
    std::ofstream(dir_ + "/image.bin").close();  // empty
    const struct { const char* what; std::string arguments; } cases[] = {
        {"missing file", "--image " + dir_ + "/absent.bin"},
        {"directory", "--image " + dir_},
        {"empty file", "--image " + dir_ + "/image.bin"},
        {"empty file with --list", "--list --image " + dir_ + "/image.bin"},
    };
    for (const auto& c : cases) {
        Outcome o = run(c.arguments);
        EXPECT_EQ(o.status, 1) << c.what;
        EXPECT_EQ(o.out, "") << c.what;
        ASSERT_FALSE(o.err.empty()) << c.what;
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << c.what << ": " << o.err;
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
