/*
 * Runs the clock, keyboard, tones, display modes and page lending of the simulated machine.
 * Virtual time moves only by polling: an empty keyboard check, a tick-count read or a tone check
 * each adds one subtick, so a waiting loop ends without real time passing. The same polls call the
 * front end, which can push keys from there. A flag shared by the keyboard, cell, tone and
 * tick-count paths lets the start of a delay be reported once per wait.
 */
#include "platform/host/pc/simulated_pc.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "platform/host/pc/cp437.h"

namespace {

uint64_t monotonicNs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

constexpr uint16_t blankCell = 0x0720;
constexpr uint8_t monoMode = 7;
constexpr uint16_t colourCursorShape = 0x0607;
constexpr uint16_t monoCursorShape = 0x0B0C;
constexpr int colourScanLines = 400;
constexpr int monoScanLines = 350;
constexpr int modeRows = 25;

// Height goes in the high byte and rows - 1 in the low one: 25 rows of 400 / 25 = 16 lines give
// 1018h.
uint16_t layoutOf(int rows, int height) { return static_cast<uint16_t>(height << 8 | (rows - 1)); }

}  // namespace

// The new PC shadows the one current before it and the destructor puts that one back, so nested
// PCs must end in reverse order of construction.
SimulatedPc::SimulatedPc() : previous_(current_) {
    for (auto& cell : page_) cell = blankCell;
    current_ = this;
}

SimulatedPc::~SimulatedPc() { current_ = previous_; }

void SimulatedPc::noCurrentPc() {
    std::fputs("slingerpotvast: no simulated PC\n", stderr);
    std::abort();
}

void SimulatedPc::setImage(std::vector<uint8_t> image) {
    if (image.size() > addressLimit) image.resize(addressLimit);
    image_ = std::move(image);
    // The link names an MCB of the old image; kept, it would make a byte of the new one read as
    // 'M'.
    unlinkUpperMemory();
}

void SimulatedPc::setMonochrome(bool mono) {
    mono_ = mono;
    mode_ = mono ? monoMode : 3;
    textLayout_ = layoutOf(modeRows, (mono ? monoScanLines : colourScanLines) / modeRows);
}

void SimulatedPc::setListOfLists(uint16_t segment, uint16_t offset) {
    lolSegment_ = segment;
    lolOffset_ = offset;
}

void SimulatedPc::useRealClock() {
    realClock_ = true;
    realStartNs_ = monotonicNs();
}

uint8_t SimulatedPc::pastImage(uint32_t linear) const {
    // Addresses between the image's end and the limit also read as FFh but are not counted.
    if (linear >= addressLimit) ++readsOutside_;
    return 0xFF;
}

void SimulatedPc::setMode(uint8_t mode) {
    mode_ = mode;
    for (auto& cell : page_) cell = blankCell;
    bool mono = mode == monoMode;
    cursorShape_ = mono ? monoCursorShape : colourCursorShape;
    textLayout_ = layoutOf(modeRows, (mono ? monoScanLines : colourScanLines) / modeRows);
}

void SimulatedPc::loadRomFont(uint8_t height) {
    if (height != 8 && height != 14) return;
    int lines = mode_ == monoMode ? monoScanLines : colourScanLines;
    // With 400 lines, height 8 gives 50 rows and height 14 gives 28; the division drops the lines
    // left over.
    textLayout_ = layoutOf(lines / height, height);
}

std::string SimulatedPc::rowText(int row1) const {
    std::string out;
    for (int c = 0; c < 80; ++c) appendCp437Utf8(out, cellChar(row1 - 1, c));
    return out;
}

std::string SimulatedPc::screenText() const {
    std::string out;
    for (int r = 0; r < 25; ++r) {
        // A row of blanks or NULs leaves last at -1, so only its newline is written.
        int last = 79;
        while (last >= 0 && (cellChar(r, last) == ' ' || cellChar(r, last) == 0)) --last;
        for (int c = 0; c <= last; ++c) appendCp437Utf8(out, cellChar(r, c));
        out += '\n';
    }
    return out;
}

std::string SimulatedPc::attributeText() const {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            uint8_t a = cellAttribute(r, c);
            out += hex[a >> 4];
            out += hex[a & 15];
        }
        out += '\n';
    }
    return out;
}

bool SimulatedPc::keyWaiting() {
    watchingClock_ = false;
    if (!keys_.empty()) return true;
    ++emptyPolls_;
    if (!realClock_) subticks_ += 1;
    if (frontend_ != nullptr) frontend_->keyboardIdle(*this);
    // Looked at again because the front end may have pushed a key during the hook.
    return !keys_.empty();
}

uint16_t SimulatedPc::readKey() {
    // INT 16h AH=00h waits for a key; the program only calls it after AH=01h said one is there.
    while (keys_.empty()) {
        // Without a front end no key can arrive during the wait, so 0 is returned instead of
        // looping forever.
        if (!keyWaiting() && frontend_ == nullptr) return 0;
    }
    uint16_t key = keys_.front();
    keys_.pop_front();
    emptyPolls_ = 0;
    return key;
}

uint32_t SimulatedPc::now() const {
    if (realClock_) {
        // 1193180 / 65536 ticks a second.
        uint64_t ns = monotonicNs() - realStartNs_;
        // Going to microseconds first keeps the product within 64 bits; with nanoseconds it would
        // overflow after about 4.3 hours.
        return static_cast<uint32_t>(ns / 1000 * 1193180 / 65536 / 1000000);
    }
    return static_cast<uint32_t>(subticks_ / subticksPerTick);
}

void SimulatedPc::clockPolled() {
    if (!realClock_) subticks_ += 1;
    if (frontend_ != nullptr) frontend_->clockPolled(*this);
}

// The core reads the tick count only to wait out a delay, so the first read after keys,
// cells or tones is where a delay begins.
uint16_t SimulatedPc::tickCount() {
    if (!watchingClock_) {
        // Set before the hook, so a tick-count read made inside it does not report a second delay.
        watchingClock_ = true;
        if (frontend_ != nullptr) frontend_->delayBegins(*this);
    }
    clockPolled();
    return static_cast<uint16_t>(now() & 0xFFFF);
}

void SimulatedPc::queueTone(uint16_t divisor, uint8_t ticks) {
    uint32_t t = now();
    // Tones play one after another, so the log is in order of start: the ones still
    // waiting are at its end, and the last one ends last.
    size_t waiting = 0;
    for (auto tone = tones_.rbegin(); tone != tones_.rend() && tone->startTick > t; ++tone) ++waiting;
    // With an empty log, 3 ticks queued at tick 10 start at 10; a tone queued at 11 starts at 13;
    // a third at 12 finds that one waiting and is dropped.
    uint32_t end = tones_.empty() ? t : std::max(t, tones_.back().startTick + tones_.back().ticks);
    watchingClock_ = false;
    if (waiting >= toneQueueCapacity) return;
    tones_.push_back(Tone{divisor, ticks, end});
    soundRestored_ = false;
}

bool SimulatedPc::tonesPending() {
    // Moving the clock first lets a loop on this function reach the last tone's end.
    clockPolled();
    uint32_t t = now();
    return !tones_.empty() && tones_.back().startTick + tones_.back().ticks > t;
}

void SimulatedPc::exitProgram(int code) {
    if (frontend_ != nullptr) frontend_->programEnds(*this, code);
    throw ProgramExit{code, stoppedShort_};
}

uint16_t SimulatedPc::lendPage() {
    if (pageLent_ || pagesToLend_ <= 0) return 0;
    // The count is not given back by takePageBack, so it limits loans over the whole run.
    --pagesToLend_;
    pageLent_ = true;
    ++pagesLentCount_;
    return lentPageSegment;
}

void SimulatedPc::takePageBack(uint16_t segment) {
    if (segment == lentPageSegment) pageLent_ = false;
}
