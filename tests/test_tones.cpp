// Tones never hold the program up: a burst of wrong keys or a run of bell bytes
// costs no time, and the end waits only for what little is queued.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/program.h"
#include "platform/host/pc/image_builder.h"
#include "platform/host/pc/key_names.h"
#include "platform/host/pc/simulated_pc.h"

namespace {

constexpr uint32_t ticksPerSecond = 18;  // 18.2, rounded down: the bounds only get stricter
constexpr uint16_t space = keys::keyWord(keys::spaceScan, ' ');
constexpr uint16_t esc = keys::keyWord(keys::escScan, 0x1B);
constexpr uint16_t wrongKey = 0x2D78;   // x: no program has that letter
constexpr uint16_t letterA = 0x1E61;

// At each idle keyboard the next batch of keys arrives at once; the time each
// batch went in and the time the program next waited for a key are kept.
struct Batches : Frontend {
    explicit Batches(std::vector<std::vector<uint16_t>> b) : batches(std::move(b)) {}
    void keyboardIdle(SimulatedPc& p) override {
        if (p.emptyPollsInARow() == 1 && waitingSince.size() < typedAt.size()) waitingSince.push_back(p.now());
        if (p.emptyPollsInARow() < SimulatedPc::idlePollsBeforeKey || next == batches.size()) return;
        for (uint16_t k : batches[next]) p.pushKey(k);
        typedAt.push_back(p.now());
        ++next;
    }
    void programEnds(SimulatedPc& p, int) override { endedAt = p.now(); }
    std::vector<std::vector<uint16_t>> batches;
    size_t next = 0;
    std::vector<uint32_t> typedAt;
    std::vector<uint32_t> waitingSince;
    uint32_t endedAt = 0;
};

void run(SimulatedPc& pc, Batches& frontend) {
    pc.setFrontend(&frontend);
    EXPECT_THROW(runProgram(), ProgramExit);
}

TEST(Tones, SixtyWrongKeysThenEscEndTheRunWithinTwoSeconds) {
    SimulatedPc pc;
    ImageBuilder b;
    b.startChain(0x0253);
    b.dosBlock(0x0100);
    b.program({{"PATH=C:\\DOS"}, "C:\\TSR\\ONE.COM", "", 0, 0x0040});
    b.endChain();
    b.install(pc);
    std::vector<uint16_t> burst(60, wrongKey);
    burst.push_back(esc);
    Batches frontend({{space}, burst});
    run(pc, frontend);
    ASSERT_EQ(frontend.typedAt.size(), 2u);
    EXPECT_LT(frontend.endedAt - frontend.typedAt[1], 2 * ticksPerSecond);
    EXPECT_FALSE(pc.tones().empty());
    EXPECT_GE(pc.now(), pc.tones().back().startTick + pc.tones().back().ticks);  // heard to the end
}

TEST(Tones, AnEnvironmentOfBellBytesDrawsWithoutStalling) {
    SimulatedPc pc;
    ImageBuilder b;
    b.startChain(0x0253);
    b.dosBlock(0x0100);
    b.program({{"BELLS=" + std::string(200, '\a')}, "C:\\TSR\\BELLS.COM", "", 0, 0x0040});
    b.endChain();
    b.install(pc);
    Batches frontend({{space}, {letterA}, {esc}, {esc}});
    run(pc, frontend);
    ASSERT_EQ(frontend.waitingSince.size(), 3u);
    EXPECT_LE(frontend.waitingSince[1] - frontend.typedAt[1], 1u);  // the detail screen, bells and all
    EXPECT_LT(frontend.endedAt - frontend.typedAt[3], ticksPerSecond);
}

}  // namespace
