#pragma once
// The simulated PC under the core on Linux: a read-only memory image, a display adapter
// whose text page shadows the image at B800h (colour) or B000h (mono), a keyboard buffer,
// the BIOS tick clock (virtual or real) and a log of tones. The pc:: and DosMemory
// functions of the core forward to the one current SimulatedPc.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "scan/dos_layout.h"

class SimulatedPc;

// What surrounds the PC: batch printers, the terminal, tests. Every hook is optional.
class Frontend {
public:
    virtual ~Frontend() = default;
    // The program found the keyboard buffer empty; emptyPollsInARow counts since the last key.
    virtual void keyboardIdle(SimulatedPc&) {}
    // The program began to wait on the clock: its first tick-count read after other work.
    virtual void delayBegins(SimulatedPc&) {}
    // The program read the clock or the tone queue while it waits on time.
    virtual void clockPolled(SimulatedPc&) {}
    virtual void programEnds(SimulatedPc&, int) {}
};

// Thrown by exitProgram so a run can end inside tests and batch runs alike.
struct ProgramExit {
    static constexpr int stoppedShortStatus = 3;

    int code;
    bool stoppedShort = false;  // a refusal or a broken chain ended the run

    // What the host's process reports: the DOS exit code, or 3 for a run stopped short.
    int status() const { return stoppedShort ? stoppedShortStatus : code; }
};

struct Tone {
    uint16_t divisor;
    uint32_t ticks;
    uint32_t startTick;
};

class SimulatedPc {
public:
    static constexpr uint32_t addressLimit = 0x10FFF0;  // FFFF:FFFF + 1
    static constexpr uint32_t colourPageLinear = 0xB8000;
    static constexpr uint32_t monoPageLinear = 0xB0000;
    static constexpr uint32_t monoWindowBytes = 0x8000;  // B000:0000..B000:7FFF
    static constexpr int idlePollsBeforeKey = 50;  // a flush loop never gets this far
    static constexpr uint32_t subticksPerTick = 8;  // virtual clock: each poll costs 1/8 tick
    static constexpr size_t toneQueueCapacity = 1;  // tones waiting behind the one sounding

    SimulatedPc();
    ~SimulatedPc();
    SimulatedPc(const SimulatedPc&) = delete;
    SimulatedPc& operator=(const SimulatedPc&) = delete;

    // Inline: every byte the scan reads comes through here.
    static SimulatedPc& current() {
        if (current_ == nullptr) noCurrentPc();
        return *current_;
    }

    // Configuration.
    void setImage(std::vector<uint8_t> image);  // only the first addressLimit bytes are kept
    void setMonochrome(bool mono);
    void setListOfLists(uint16_t segment, uint16_t offset);
    void setFrontend(Frontend* frontend) { frontend_ = frontend; }
    void useRealClock();
    void setStartMode(uint8_t mode) { mode_ = mode; }

    // Memory.
    // The display's page shadows the image; past the image's end every byte is FFh. A colour
    // adapter leaves the monochrome window empty, whatever a dump holds there.
    uint8_t readLinear(uint32_t linear) const {
        if (linear == linkedSignature_) return moreBlocksSignature;
        uint32_t inPage = linear - pageLinear();
        if (inPage < pageBytes) {
            uint16_t cell = page_[inPage / 2];
            return static_cast<uint8_t>((inPage & 1) ? cell >> 8 : cell & 0xFF);
        }
        if (!mono_ && linear - monoPageLinear < monoWindowBytes) return 0xFF;
        if (linear < image_.size()) return image_[linear];
        return pastImage(linear);
    }
    // The upper memory link (INT 21h AX=5803h): while linked, the 'Z' of the conventional
    // chain's last block, the MCB at lastConventionalMcb, reads as 'M'.
    void linkUpperMemory(uint16_t lastConventionalMcb) { linkedSignature_ = uint32_t{lastConventionalMcb} * 16; }
    void unlinkUpperMemory() { linkedSignature_ = notLinked; }
    bool upperMemoryLinked() const { return linkedSignature_ != notLinked; }
    uint16_t lolSegment() const { return lolSegment_; }
    uint16_t lolOffset() const { return lolOffset_; }
    const std::vector<uint8_t>& image() const { return image_; }
    // Reads at linear addresses the real-mode address space cannot form (checked by fuzzing).
    uint64_t readsOutsideAddressSpace() const { return readsOutside_; }

    // Display.
    bool monochrome() const { return mono_; }
    uint8_t mode() const { return mode_; }
    void setMode(uint8_t mode);
    // Rows - 1 and character height as the BIOS keeps them at 40:84h; a mode set gives
    // 25 rows of 16 lines (a VGA's 400) or of 14 on the monochrome adapter (350).
    uint16_t textLayout() const { return textLayout_; }
    int textRows() const { return (textLayout_ & 0xFF) + 1; }
    int characterHeight() const { return textLayout_ >> 8; }
    void loadRomFont(uint8_t height);  // 8 or 14: the rows that fit the adapter's lines
    // A mode set resets the cursor shape as the BIOS does (shown, the mode's own lines).
    uint16_t cursorShape() const { return cursorShape_; }
    void setCursorShape(uint16_t shape) { cursorShape_ = shape; }
    bool cursorHidden() const { return (cursorShape_ & 0x2000) != 0; }
    uint16_t* page() { return page_; }
    const uint16_t* page() const { return page_; }
    uint32_t pageLinear() const { return mode_ == 7 ? monoPageLinear : colourPageLinear; }
    uint8_t cellChar(int row0, int col0) const { return page_[row0 * 80 + col0] & 0xFF; }
    uint8_t cellAttribute(int row0, int col0) const { return page_[row0 * 80 + col0] >> 8; }
    uint64_t cellsWritten() const { return cellsWritten_; }
    void countCellsWritten(uint32_t n) {
        cellsWritten_ += n;
        watchingClock_ = false;
    }
    // Cell accesses the pc:: seam refused or cut short because they ran off the page.
    uint64_t offPageCellAccesses() const { return offPageAccesses_; }
    void countOffPageCellAccess() { ++offPageAccesses_; }
    void setHardwareCursor(int row0, int col0) { cursorRow0_ = row0; cursorColumn0_ = col0; }
    int hardwareCursorRow() const { return cursorRow0_; }  // 0-based, where DOS goes on
    int hardwareCursorColumn() const { return cursorColumn0_; }
    // Render the page: 25 rows of UTF-8 glyphs, trailing blanks dropped; attributes as hex.
    std::string screenText() const;
    std::string attributeText() const;
    std::string rowText(int row1) const;  // one row, all 80 glyphs

    // Memory DOS lends (INT 21h AH=48h/49h): one page's worth at a time, as long as
    // pagesToLend lasts; lentPageSegment names it, a segment no image holds.
    static constexpr uint16_t lentPageSegment = 0xFFFF;
    void setPagesToLend(int pages) { pagesToLend_ = pages; }
    uint16_t lendPage();
    void takePageBack(uint16_t segment);
    bool pageLent() const { return pageLent_; }
    int pagesLent() const { return pagesLentCount_; }
    uint16_t* lentPage() { return lentPage_; }

    // Keyboard: words of scan code << 8 | character, as INT 16h gives them.
    void pushKey(uint16_t key) { keys_.push_back(key); }
    bool keyWaiting();
    uint16_t readKey();
    int emptyPollsInARow() const { return emptyPolls_; }
    size_t keysInBuffer() const { return keys_.size(); }

    // Clock.
    uint16_t tickCount();
    uint32_t now() const;  // ticks since start (virtual or real)

    // Speaker.
    void queueTone(uint16_t divisor, uint8_t ticks);  // dropped when the queue is full
    bool tonesPending();
    void restoreSound() { soundRestored_ = true; }
    bool soundRestored() const { return soundRestored_; }
    const std::vector<Tone>& tones() const { return tones_; }

    void setStoppedShort(bool stoppedShort) { stoppedShort_ = stoppedShort; }
    [[noreturn]] void exitProgram(int code);

private:
    int pagesToLend_ = 1 << 30;
    bool pageLent_ = false;
    int pagesLentCount_ = 0;
    uint16_t lentPage_[2000] = {};

    void clockPolled();  // virtual time moves on; the front end may sleep or repaint
    static constexpr uint32_t pageBytes = 4000;
    static constexpr uint32_t notLinked = 0xFFFFFFFF;  // no linear address
    [[noreturn]] static void noCurrentPc();
    uint8_t pastImage(uint32_t linear) const;

    static inline SimulatedPc* current_ = nullptr;
    std::vector<uint8_t> image_;
    uint16_t lolSegment_ = 0;
    uint16_t lolOffset_ = 0;
    uint32_t linkedSignature_ = notLinked;
    bool mono_ = false;
    uint8_t mode_ = 3;
    uint16_t cursorShape_ = 0x0607;
    uint16_t textLayout_ = 0x1018;
    int cursorRow0_ = 0;
    int cursorColumn0_ = 0;
    uint16_t page_[2000];
    uint64_t cellsWritten_ = 0;
    uint64_t offPageAccesses_ = 0;
    mutable uint64_t readsOutside_ = 0;
    std::deque<uint16_t> keys_;
    int emptyPolls_ = 0;
    bool realClock_ = false;
    uint64_t realStartNs_ = 0;
    uint64_t subticks_ = 0;
    bool watchingClock_ = false;  // tick counts read with nothing else between: a delay
    std::vector<Tone> tones_;
    bool soundRestored_ = false;
    bool stoppedShort_ = false;
    Frontend* frontend_ = nullptr;
    SimulatedPc* previous_ = nullptr;
};
