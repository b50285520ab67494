#pragma once
// Single screens drawn on a simulated PC: the console set up, the tables empty, program
// rows filled by hand, keys offered whenever a screen waits, and the screen as text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/fault.h"
#include "platform/host/pc/image_builder.h"
#include "platform/host/pc/simulated_pc.h"
#include "scan/name_pool.h"
#include "scan/segments.h"
#include "scan/tables.h"

// Attribute bytes of a row as runs, "70*79 07*1"; of the whole screen, one row a line.
std::string attributeRuns(const SimulatedPc& pc, int row);
std::string attributeRuns(const SimulatedPc& pc);

// Offers the next key each time the program has polled an empty keyboard long enough
// (a flush never gets that far), and keeps the screen it waited on. Runs out: Ran dry.
class ScriptedKeys : public Frontend {
public:
    struct RanDry {};
    explicit ScriptedKeys(std::vector<uint16_t> keys) : keys_(std::move(keys)) {}
    void keyboardIdle(SimulatedPc& pc) override {
        if (pc.emptyPollsInARow() < SimulatedPc::idlePollsBeforeKey) return;
        screens.push_back(pc.screenText());
        attributes.push_back(attributeRuns(pc));
        if (next_ == keys_.size()) throw RanDry{};
        pc.pushKey(keys_[next_++]);
    }
    std::vector<std::string> screens;     // one per wait, before its key
    std::vector<std::string> attributes;  // likewise, as attribute runs
    size_t keysUsed() const { return next_; }

private:
    std::vector<uint16_t> keys_;
    size_t next_ = 0;
};

namespace key {
constexpr uint16_t esc = 0x011B;
constexpr uint16_t f1 = 0x3B00;
constexpr uint16_t f2 = 0x3C00;
constexpr uint16_t shiftF1 = 0x5400;
constexpr uint16_t enter = 0x1C0D;
constexpr uint16_t space = 0x3920;
constexpr uint16_t up = 0x4800;
constexpr uint16_t scan27 = 0x1B00;  // extended key whose scan code is 27: not Esc
constexpr uint16_t letter(char c) { return static_cast<uint16_t>(0x1E00 | static_cast<uint8_t>(c)); }
}  // namespace key

class ScreenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        installFaultPolicy();
        clearTables();
        initScreen();
    }
    // No screen ever passes the console a value out of range.
    void TearDown() override { EXPECT_EQ(faultCount(), 0); }

    // A program row as the scan would leave it; returns its number.
    int16_t addProgram(const std::string& name, int32_t sizeBytes, uint16_t psp = 0, uint16_t environment = 0) {
        ProgramEntry& entry = programTable[++programCount];
        uint16_t room = 0;
        char* space = nameSpace(room);
        uint16_t length = static_cast<uint16_t>(std::min<size_t>(name.size(), room));
        std::copy_n(name.begin(), length, space);
        entry.name = keepName(length);
        entry.sizeBytes = sizeBytes;
        entry.pspSegment = storedSegment(psp);
        entry.environmentSegment = storedSegment(environment);
        return programCount;
    }

    void useImage(const ImageBuilder& builder) { builder.install(pc); }
    void offerKeys(ScriptedKeys& keys) { pc.setFrontend(&keys); }

    std::string screen() const { return pc.screenText(); }
    std::string row(int r) const { return pc.rowText(r); }
    std::string attributeRuns(int r) const { return ::attributeRuns(pc, r); }
    std::string attributeRuns() const { return ::attributeRuns(pc); }
    size_t tones() const { return pc.tones().size(); }

    SimulatedPc pc;
};

// A screen written as its rows, trailing blanks dropped, as SimulatedPc::screenText gives it.
// Rows not listed are blank.
struct ScreenRow {
    int row;
    std::string text;
};
std::string screenWith(const std::vector<ScreenRow>& rows);
// Attribute runs of a whole screen: the rows listed, every other row otherRows.
std::string attributesWith(const std::vector<ScreenRow>& rows, const std::string& otherRows = "07*80");
// UTF-8 of a CP437 byte text, for rows with box or shade characters.
std::string glyphs(const std::string& cp437);
std::string repeat(const std::string& s, int n);
