// slingerpotvast --image and --list as a user runs them: exit status, stdout and stderr.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "command_runner.h"
#include "platform/host/pc/image_builder.h"
#include "platform/host/pc/simulated_pc.h"
#include "real_list_of_lists.h"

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

TEST_F(ImageCommand, ChainsThatCannotBeShownEndNormallyAndCannotBeListed) {
    const struct { const char* what; void (*build)(ImageBuilder&); std::string line; const char* listed; } cases[] = {
        {"first block 5Ah", firstBlockLast, "\nFout in MCB-ketting.", "cannot be followed"},
        {"size leading back to itself", sizeLoopsToItself, "\nFout in MCB-ketting.", "cannot be followed"},
        {"130 sound blocks", chainOf130, "\n" + std::string(23, ' ') + "Aantal programma's te groot !!!!!!!",
         "is longer than the program holds: more than 100 blocks from 0253h"},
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

// DOS's list of lists at 0116:0026 over a chain with one program, and lower in memory a
// bare NUL header whose list names another chain, sound but not DOS's.
ImageBuilder realWithDecoy() {
    ImageBuilder b;
    b.startChain(0x0255, 0x0116, 0x0026);
    b.dosBlock(0x0100);
    b.program({{"PATH=C:\\DOS"}, "C:\\DOS\\KEYB.COM", "", 0, 0x0040});
    b.freeBlock(0x0100);
    b.endChain();
    realListOfLists(b, 0x0116, 0x0026);
    decoyNulHeader(b, 0x0800, 0x0090);
    return b;
}

TEST_F(ImageCommand, TheListOfListsUsedIsNamedAndADecoyIsNotTaken) {
    std::string image = writeImage(realWithDecoy());
    Outcome listed = run("--list --image " + image);
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::vector<std::string> lines = linesOf(listed.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0],
              "# list of lists 0116:0026, found through the NUL device header at 0116:0048 (DOS 3.1 and later "
              "layout); 1 other candidate leads to a sound chain: 007C:001E");
    EXPECT_NE(listed.out.find("\tC:\\DOS\\KEYB.COM\n"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.err, "slingerpotvast: '" + image +
                              "': warning: 2 lists of lists lead to a sound chain; using 0116:0026 (--lol chooses "
                              "another)\n");

    Outcome given = run("--list --image " + image + " --lol 007C:001E");
    ASSERT_EQ(given.status, 0) << given.err;
    EXPECT_EQ(linesOf(given.out)[0], "# list of lists 007C:001E, given with --lol");
    EXPECT_EQ(given.out.find("KEYB"), std::string::npos) << given.out;
    EXPECT_EQ(given.err, "");

    Outcome json = run("--json --image " + image);
    ASSERT_EQ(json.status, 0) << json.err;
    for (const char* field : {"\"address\": \"0116:0026\"", "\"from\": \"searched\"", "\"nulHeader\": \"0116:0048\"",
                              "\"layout\": \"DOS 3.1 and later\"", "\"otherSoundCandidates\": 1",
                              "\"address\": \"007C:001E\""}) {
        EXPECT_NE(json.out.find(field), std::string::npos) << field;
    }
}

// DOSBox's MEMDUMPBIN 0:0 110000 with A20 off: bytes 100000h on mirror 0 to FFFFh, so the
// NUL header is there a second time; that is the same list, not a second candidate. A real
// second list in the HMA (bytes that differ from those 1 MB lower) still counts.
TEST_F(ImageCommand, TheHmaMirrorOfLowMemoryIsNotASecondListOfLists) {
    std::vector<uint8_t> image = realWithDecoy().image();
    image.resize(SimulatedPc::addressLimit, 0);
    std::copy(image.begin(), image.begin() + (SimulatedPc::addressLimit - 0x100000), image.begin() + 0x100000);
    std::string mirrored = dir_.write("mirror.bin", image);
    Outcome listed = run("--list --image " + mirrored);
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.err, "slingerpotvast: '" + mirrored +
                              "': warning: 2 lists of lists lead to a sound chain; using 0116:0026 (--lol chooses "
                              "another)\n");  // the decoy's, as without the mirror; not 3
    image[0x10FFEE] ^= 0xFF;  // no longer a mirror: the copy of the list in the HMA is a candidate
    Outcome apart = run("--list --image " + dir_.write("apart.bin", image));
    EXPECT_NE(apart.err.find("warning: 4 lists of lists lead to a sound chain"), std::string::npos) << apart.err;
}

TEST_F(ImageCommand, AShortDumpIsWarnedOnceAndItsEndNamed) {
    // The first block fits in 4,400 bytes; the next one would lie at byte 8,208.
    ImageBuilder b(4400);
    b.mcb(0x0100, 'M', 0x0008, 0x0100);
    b.listOfLists(0x0070, 0x0026, 0x0100);
    b.nulDevice(0x0070, 0x0026 + 0x22);
    std::string image = writeImage(b);
    const std::string warning = "slingerpotvast: '" + image +
                                "': warning: only 4400 bytes, less than the 655360 of conventional memory; addresses "
                                "past its end read as FFh\n";
    Outcome listed = run("--list --image " + image);
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.err, warning +
                              "slingerpotvast: the chain of memory control blocks cannot be followed: the image ends "
                              "at byte 4400 and the chain runs past it: block 2, the MCB at 0201h, would lie at byte "
                              "8208\n");
    Outcome screens = run("--screens --keys Space --image " + image);
    EXPECT_EQ(screens.status, 0);
    EXPECT_EQ(occurrences(screens.err, "warning"), 1u) << screens.err;
    Outcome json = run("--json --image " + image);
    EXPECT_NE(json.out.find("the image ends at byte 4400 and the chain runs past it"), std::string::npos);

    // A whole conventional memory is not warned about.
    EXPECT_EQ(run("--list --image " + writeImage(realWithDecoy()) + " --lol 0116:0026").err, "");
}

TEST_F(ImageCommand, StandardInputGivesTheSameListAsTheFile) {
    std::string image = writeImage(realWithDecoy());
    Outcome fromFile = run("--list --image " + image + " --lol 0116:0026");
    Outcome fromPipe = dir_.shell("cat " + image + " | $SLINGER --list --image - --lol 0116:0026");
    EXPECT_EQ(fromPipe.status, 0) << fromPipe.err;
    EXPECT_EQ(fromPipe.out, fromFile.out);
    EXPECT_EQ(fromPipe.err, "");
}

TEST_F(ImageCommand, AKeyboardOnStandardInputIsNotReadAsAnImage) {
    // script(1) gives the program a terminal as its standard input.
    Outcome o = dir_.shell("script -qec \"$SLINGER --list --image -\" /dev/null </dev/null");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("slingerpotvast: standard input: is a terminal; pipe a memory image into it"),
              std::string::npos)
        << o.out << o.err;
}

// Polls a file until it holds `what`, for at most `seconds`.
bool fileComesToHold(const std::string& path, const std::string& what, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (slurpFile(path).find(what) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST_F(ImageCommand, AFifoWithoutAWriterIsNamedWhileItWaits) {
    std::string image = writeImage(realWithDecoy());
    std::string fifo = dir_.file("image.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string out = dir_.file("fifo.out");
    std::string err = dir_.file("fifo.err");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string command = std::string(SLINGER_BINARY) + " --list --lol 0116:0026 --image " + fifo + " >" + out +
                              " 2>" + err;
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    bool named = fileComesToHold(err, "waiting for a writer", 20);
    if (named) {
        // Now a writer comes: the image goes through and the run ends as for the file.
        std::ofstream(fifo, std::ios::binary) << slurpFile(image);
    } else {
        ::kill(child, SIGKILL);
    }
    int raw = 0;
    ::waitpid(child, &raw, 0);
    ASSERT_TRUE(named) << slurpFile(err);
    EXPECT_EQ(slurpFile(err), "slingerpotvast: '" + fifo +
                                  "': waiting for a writer to send the image through the FIFO (Ctrl+C ends)\n");
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
    EXPECT_EQ(slurpFile(out), run("--list --lol 0116:0026 --image " + image).out);
}

}  // namespace
