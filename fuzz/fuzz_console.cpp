// fuzz-console: random sequences of Console operations, texts holding every control code,
// positions and colours in and out of range. After each operation the page, the cursor
// and the fault count must match a plain model of the placement rules (fit check, wrap
// after column 80, rows 1..24 scroll, row 25 never does); the cursor must be on the
// screen, and row 25 must not change unless the operation itself wrote there.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "check.h"
#include "console_operations.h"
#include "console/console.h"
#include "console/fault.h"
#include "platform/host/pc/simulated_pc.h"

namespace {

constexpr int rows = 25;
constexpr int columns = 80;
constexpr int scrollingRows = 24;
constexpr int lastTabStop = 73;
constexpr int tabWidth = 8;
constexpr uint8_t space = ' ';

namespace op = console_fuzz;

// The rules of text placement, one byte at a time, on a page of its own.
struct Model {
    uint16_t page[rows][columns];
    int row = 1;
    int column = 1;
    uint8_t attribute = 0x07;
    int faults = 0;
    bool wroteLastRow = false;  // during the current operation

    uint16_t blank() const { return static_cast<uint16_t>(space | (attribute << 8)); }

    void clear() {
        for (auto& line : page)
            for (auto& cell : line) cell = blank();
        row = 1;
        column = 1;
        wroteLastRow = true;
    }
    void lineEnd() {
        column = 1;
        if (row < scrollingRows) {
            ++row;
            return;
        }
        std::memmove(page[0], page[1], sizeof page[0] * (scrollingRows - 1));
        for (auto& cell : page[scrollingRows - 1]) cell = blank();
        row = scrollingRows;
    }
    void put(uint8_t byte) {
        page[row - 1][column - 1] = static_cast<uint16_t>(byte | (attribute << 8));
        if (row == rows) wroteLastRow = true;
        if (++column > columns) lineEnd();
    }
    void tab() {
        int stop = column >= lastTabStop ? columns + 1 : ((column - 1) / tabWidth + 1) * tabWidth + 1;
        while (column < stop) {
            page[row - 1][column - 1] = blank();
            if (row == rows) wroteLastRow = true;
            ++column;
        }
        if (column > columns) lineEnd();
    }
    void byte(uint8_t b) {
        switch (b) {
            case 7: break;  // a tone, nothing written
            case 9: tab(); break;
            case 10:
            case 13: lineEnd(); break;
            case 11: row = 1; column = 1; break;
            case 12: clear(); break;
            case 28: if (column < columns) ++column; break;
            case 29: if (column > 1) --column; break;
            case 30: if (row > 1) --row; break;
            case 31: if (row < rows) ++row; break;
            default: put(b); break;
        }
    }
    void text(const uint8_t* bytes, int length, bool repeated) {
        if ((column - 1) + length > columns) lineEnd();
        for (int i = 0; i < length; ++i) byte(repeated ? bytes[0] : bytes[i]);
    }
    void move(int r, int c) {
        if (r < 1 || r > rows || c < 1 || c > columns) {
            ++faults;
            return;
        }
        row = r;
        column = c;
    }
    void colour(int foreground, int background) {
        if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
            ++faults;
            return;
        }
        attribute = static_cast<uint8_t>((foreground % 16) + 16 * (background % 8) + (foreground >= 16 ? 128 : 0));
    }
};

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t word() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
    int32_t number() { return static_cast<int32_t>(uint32_t{word()} | (uint32_t{word()} << 16)); }
    const uint8_t* run(size_t& count) {
        if (count > size_ - at_) count = size_ - at_;
        const uint8_t* start = data_ + at_;
        at_ += count;
        return start;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void checkAgainst(const Model& model, const SimulatedPc& pc, const uint16_t* lastRowBefore) {
    FUZZ_CHECK(cursorRow() >= 1 && cursorRow() <= rows);
    FUZZ_CHECK(cursorColumn() >= 1 && cursorColumn() <= columns);
    FUZZ_CHECK(cursorRow() == model.row && cursorColumn() == model.column);
    FUZZ_CHECK(currentAttribute() == model.attribute);
    FUZZ_CHECK(faultCount() == model.faults);
    FUZZ_CHECK(pc.offPageCellAccesses() == 0);
    if (!model.wroteLastRow) {
        FUZZ_CHECK(std::memcmp(pc.page() + (rows - 1) * columns, lastRowBefore, columns * sizeof(uint16_t)) == 0);
    }
    FUZZ_CHECK(std::memcmp(pc.page(), model.page, sizeof model.page) == 0);
}

void step(Input& in, Model& model) {
    switch (in.byte() % op::operationCount) {
        case op::clear:
            clearScreen();
            model.clear();
            break;
        case op::move: {
            int r = in.byte() % (rows + 4) - 2;
            int c = in.byte() % (columns + 4) - 2;
            moveCursor(static_cast<int16_t>(r), static_cast<int16_t>(c));
            model.move(r, c);
            break;
        }
        case op::colour: {
            int foreground = in.byte() % 34 - 1;
            int background = in.byte() % 18 - 1;
            setColor(static_cast<int16_t>(foreground), static_cast<int16_t>(background));
            model.colour(foreground, background);
            break;
        }
        case op::text: {
            size_t length = in.byte();
            const uint8_t* bytes = in.run(length);
            writeText(Text(reinterpret_cast<const char*>(bytes), static_cast<int16_t>(length)));
            model.text(bytes, static_cast<int>(length), false);
            break;
        }
        case op::repeated: {
            // spaces(n) and its like: one byte standing for a text of any length.
            uint8_t repeatedByte = in.byte();
            int length = in.word() % 700;  // several rows, yet a run of bells stays short
            writeText(Text(reinterpret_cast<const char*>(&repeatedByte), static_cast<int16_t>(length), true));
            model.text(&repeatedByte, length, true);
            break;
        }
        case op::number: {
            int32_t value = in.number();
            writeNumber(value);
            char digits[16];
            int length = 0;
            uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
            char reversed[12];
            int n = 0;
            do {
                reversed[n++] = static_cast<char>('0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude != 0);
            digits[length++] = value < 0 ? '-' : ' ';
            while (n > 0) digits[length++] = reversed[--n];
            digits[length++] = ' ';
            model.text(reinterpret_cast<const uint8_t*>(digits), length, false);
            break;
        }
        case op::newLine:
            newLine();
            model.lineEnd();
            break;
        case op::showCursor: {
            bool visible = (in.byte() & 1) != 0;
            showCursor(visible);
            FUZZ_CHECK(SimulatedPc::current().cursorHidden() == !visible);
            break;
        }
        case op::readCell: {
            int r = in.byte() % (rows + 2);
            int c = in.byte() % (columns + 2);
            int16_t character = cellChar(static_cast<int16_t>(r), static_cast<int16_t>(c));
            int16_t attribute = cellAttribute(static_cast<int16_t>(r), static_cast<int16_t>(c));
            if (r < 1 || r > rows || c < 1 || c > columns) {
                model.faults += 2;
            } else {
                FUZZ_CHECK(character == (model.page[r - 1][c - 1] & 0xFF));
                FUZZ_CHECK(attribute == (model.page[r - 1][c - 1] >> 8));
            }
            break;
        }
        case op::beep:
            beep();
            break;
        default:
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SimulatedPc pc;
    installFaultPolicy();
    initScreen();
    Model model;
    std::memcpy(model.page, pc.page(), sizeof model.page);
    model.row = cursorRow();
    model.column = cursorColumn();
    model.attribute = static_cast<uint8_t>(currentAttribute());
    Input in(data, size);
    uint16_t lastRowBefore[columns];
    while (in.more()) {
        std::memcpy(lastRowBefore, pc.page() + (rows - 1) * columns, sizeof lastRowBefore);
        model.wroteLastRow = false;
        step(in, model);
        checkAgainst(model, pc, lastRowBefore);
    }
    return 0;
}
