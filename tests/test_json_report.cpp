// --json end to end: the document holds what the screens show for the same image, and it
// is valid JSON to another parser too (python3 -m json.tool).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "command_runner.h"
#include "platform/host/pc/image_builder.h"

namespace {

using Json = nlohmann::json;

// Rows and columns of the printed screens, counted from 1 as cells() expects. They repeat the
// program's layout, so moving a field on a screen means changing it here.
constexpr int overviewFirstRow = 6;
constexpr size_t overviewNameWidth = 36;
constexpr int detailNameRow = 4;
constexpr int detailPspRow = 6;
constexpr int detailEnvironmentRow = 7;
constexpr int detailSizeRow = 9;
constexpr int stringsFirstRow = 11;
constexpr size_t valueColumn = 23;
constexpr size_t rightColumn = 53;
constexpr int parametersRow = 19;
constexpr size_t parametersColumn = 22;
// 28 glyphs from column 23 end at column 50, before the right column begins, and 28 from column 53
// end exactly at column 80.
constexpr size_t comparedGlyphs = 28;  // a left-column string may be covered from column 53 on

// Turns UTF-8 into one element per code point, so that an index is a screen column. The input must
// be valid, as nothing is checked except that a sequence cut off at the end is not read past.
std::u32string decoded(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the first byte: 1Fh for two bytes, 0Fh for three, 07h
        // for four. For é, C3h A9h, that gives 3, then 3 * 64 + 29h = E9h.
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k) c = c << 6 | (utf8[i + k] & 0x3F);
        out += c;
        i += length;
    }
    return out;
}

// The screens --screens printed, each as its 25 rows of glyphs.
std::vector<std::vector<std::u32string>> screensOf(const std::string& out) {
    std::vector<std::vector<std::u32string>> screens;
    for (const std::string& line : linesOf(out)) {
        // A header line opens a new screen and is not kept as a row; anything printed before the
        // first header is dropped.
        if (line.rfind("--- screen ", 0) == 0) {
            screens.emplace_back();
        } else if (!screens.empty()) {
            screens.back().push_back(decoded(line));
        }
    }
    return screens;
}

// Row (1-based) from a column (1-based), blanks past the printed end.
std::u32string cells(const std::vector<std::u32string>& screen, int row, size_t column, size_t count) {
    // A row that was not printed counts as blank, and short rows are filled to 80, so comparisons
    // need not care about missing trailing blanks.
    std::u32string line = static_cast<size_t>(row) <= screen.size() ? screen[row - 1] : U"";
    line.resize(80, U' ');
    return line.substr(column - 1, count);
}

std::u32string text(const Json& memoryText) { return decoded(memoryText.at("text").get<std::string>()); }

std::u32string padded(std::u32string s, size_t width) {
    // resize also cuts, so a command tail longer than the field is compared only as far as the
    // screen can show it.
    s.resize(width, U' ');
    return s;
}

// A program whose path, environment and tail hold bytes that are glyphs on the screen
// and must come out as the same glyphs (and their bytes) in the document.
std::vector<uint8_t> oddBytesImage() {
    ImageBuilder b;
    b.startChain(0x0253);
    b.dosBlock(0x0100);
    // This program has no path after its environment, so it is not among the listed programs, and
    // the one below becomes programs[0].
    b.program({{"COMSPEC=C:\\COMMAND.COM"}, std::nullopt, "", 0x000A, 0x0100});
    // The bytes are code page 437: 82h is é, 01h is ☺, 1Bh is ← and B0h to B2h are shades. Sent to
    // a terminal as they are, 01h and 1Bh would act as control codes.
    b.program({{"SMILE=\x01\x02", "CAF\x82=\xB0\xB1\xB2", "ESC=\x1B[0m"}, "C:\\CAF\x82\\\x01TSR.COM", " /\x1B\x82 x", 0,
               0x0040});
    b.freeBlock(0x0010);
    b.endChain();
    return b.image();
}

class JsonReport : public ::testing::Test {
protected:
    CommandDir dir_;
};

TEST_F(JsonReport, TheDocumentHoldsWhatTheScreensShow) {
    const struct { const char* what; std::string image; } cases[] = {
        {"demo", "--machine demo"},
        {"upper memory", "--machine upper"},
        {"odd bytes", "--image " + dir_.write("odd.bin", oddBytesImage())},
    };
    for (const auto& c : cases) {
        Outcome json = dir_.run("--json " + c.image);
        ASSERT_EQ(json.status, 0) << c.what << json.err;
        Json doc = Json::parse(json.out);
        const Json& programs = doc.at("programs");
        ASSERT_FALSE(programs.empty()) << c.what;

        std::string keys = "Space";
        // Opens each program by its letter and goes back with Esc. The letter must be a string, so
        // these cases can have no more than sixteen programs.
        for (const Json& p : programs) keys += "," + p.at("letter").get<std::string>() + ",Esc";
        Outcome run = dir_.run("--screens --keys " + keys + ",Esc " + c.image);
        ASSERT_EQ(run.status, 0) << c.what << run.err;
        auto screens = screensOf(run.out);
        // One screen at the start, one after Space, two for each program and one after the last
        // Esc: nine programs give 21. A key that was ignored or drew twice would shift every index
        // below.
        ASSERT_EQ(screens.size(), 2 + 2 * programs.size() + 1) << c.what;

        const auto& overview = screens[1];
        for (size_t i = 0; i < programs.size(); ++i) {
            const Json& p = programs[i];
            SCOPED_TRACE(std::string(c.what) + ", program " + p.at("letter").get<std::string>());
            std::u32string name = text(p.at("name"));
            // The overview keeps the end of a long name: of 40 glyphs it shows the last 36.
            std::u32string shown = name.size() > overviewNameWidth ? name.substr(name.size() - overviewNameWidth) : name;
            std::u32string row = cells(overview, overviewFirstRow + static_cast<int>(i), 1, 80);
            EXPECT_NE(row.find(shown), std::u32string::npos);
            // The blank in front stops a size of 512 from matching inside 1512.
            EXPECT_NE(row.find(decoded(" " + std::to_string(p.at("size").get<int>()) + " bytes")), std::u32string::npos);

            // Details and returns to the overview alternate from index 2 on, so program 0 is at 2
            // and program 1 at 4.
            const auto& detail = screens[2 + 2 * i];
            EXPECT_EQ(cells(detail, detailNameRow, valueColumn, name.size()), name);
            EXPECT_EQ(cells(detail, detailPspRow, valueColumn, 9), decoded(p.at("psp").get<std::string>() + " Hex."));
            EXPECT_EQ(cells(detail, detailEnvironmentRow, valueColumn, 9),
                      decoded(p.at("environment").get<std::string>() + " Hex."));
            std::string size = std::to_string(p.at("size").get<int>());
            // The blank after the number is compared too, so extra digits on the screen would be
            // noticed.
            EXPECT_EQ(cells(detail, detailSizeRow, valueColumn, size.size() + 1), decoded(size + " "));
            const Json& strings = p.at("environmentStrings");
            // The strings fill two columns of eight, the left one first: string 10 is in row 11 +
            // 2 = 13 at column 53. Those past the sixteenth are in the document but are not
            // compared.
            for (size_t s = 0; s < strings.size() && s < 16; ++s) {
                std::u32string string = text(strings[s]).substr(0, comparedGlyphs);
                EXPECT_EQ(cells(detail, stringsFirstRow + static_cast<int>(s % 8), s < 8 ? valueColumn : rightColumn,
                                string.size()),
                          string)
                    << "string " << s;
            }
            std::u32string tail = text(p.at("commandTail"));
            // All 58 cells are compared, so leftovers behind a short tail fail. An empty tail is
            // shown as a dash.
            EXPECT_EQ(cells(detail, parametersRow, parametersColumn, 58),
                      padded(tail.empty() ? U" -" : tail, 58));
        }
    }
}

TEST_F(JsonReport, TextsCarryTheirRawBytes) {
    Outcome json = dir_.run("--json --image " + dir_.write("odd.bin", oddBytesImage()));
    ASSERT_EQ(json.status, 0) << json.err;
    Json doc = Json::parse(json.out);
    const Json& tsr = doc.at("programs").at(0);
    // The hex keeps the bytes in memory, so é is the single byte 82 here and not its two UTF-8
    // bytes; the text next to it holds the glyphs.
    EXPECT_EQ(tsr.at("name").at("hex"), "433A5C434146825C015453522E434F4D");
    EXPECT_EQ(tsr.at("name").at("text"), "C:\\CAFé\\☺TSR.COM");
    EXPECT_EQ(tsr.at("commandTail").at("hex"), "202F1B822078");
    EXPECT_EQ(tsr.at("commandTail").at("text"), " /←é x");
    EXPECT_EQ(tsr.at("environmentStrings").at(2).at("hex"), "4553433D1B5B306D");
    // A block's MCB name field: its text up to the first 00h, all eight bytes in hex.
    const Json& first = doc.at("blocks").at(0);
    EXPECT_EQ(first.at("mcbName").at("hex").get<std::string>().size(), 16u);
    // 4Dh is M, the signature of a block that is not the last.
    EXPECT_EQ(first.at("signature").at("hex"), "4D");
}

TEST_F(JsonReport, ChainErrorsAndRefusalsAreData) {
    // A null pointer means that the field must be null in the document. A refusal does not empty
    // the program list: crowded still gives all 20.
    const struct { const char* machine; const char* chainError; const char* refusal; size_t programs; } cases[] = {
        {"demo", nullptr, nullptr, 9},
        {"broken", "first-block-signature", nullptr, 0},
        {"crowded", nullptr, "too-many-programs", 20},
        {"empty", nullptr, "no-programs", 0},
    };
    for (const auto& c : cases) {
        Outcome o = dir_.run(std::string("--json --machine ") + c.machine);
        // A broken chain or a refusal still ends with status 0 and nothing on stderr, so a script
        // has to look at the fields.
        ASSERT_EQ(o.status, 0) << c.machine << o.err;
        EXPECT_EQ(o.err, "") << c.machine;
        Json doc = Json::parse(o.out);
        EXPECT_EQ(doc.at("chainError").is_null(), c.chainError == nullptr) << c.machine;
        if (c.chainError) {
            EXPECT_EQ(doc.at("chainError").at("kind"), c.chainError) << c.machine;
            EXPECT_NE(doc.at("chainError").at("reason").get<std::string>().find("not 4Dh"), std::string::npos);
        }
        EXPECT_EQ(doc.at("refusal").is_null(), c.refusal == nullptr) << c.machine;
        if (c.refusal) {
            EXPECT_EQ(doc.at("refusal"), c.refusal) << c.machine;
        }
        EXPECT_EQ(doc.at("programs").size(), c.programs) << c.machine;
        EXPECT_EQ(doc.at("listOfLists").at("from"), "built-in machine") << c.machine;
    }
    // A sound chain longer than the program can hold: refused as too many programs.
    ImageBuilder b;
    b.startChain(0x0253);
    for (int i = 0; i < 129; ++i) b.dosBlock(0x0001);
    b.freeBlock(0x0001);
    b.endChain();
    Json tooLong = Json::parse(dir_.run("--json --image " + dir_.write("long.bin", b.image())).out);
    // Here both fields are set at once: the chain error says what happened to the walk, the
    // refusal what it means for the listing.
    EXPECT_EQ(tooLong.at("chainError").at("kind"), "too-long");
    EXPECT_EQ(tooLong.at("refusal"), "too-many-programs");
    // Upper memory is walked as the screens walk it: the programs loaded high are there.
    Json upper = Json::parse(dir_.run("--json --machine upper").out);
    bool high = false;
    // Comparing as text works because the segments are upper-case hex of equal width, and digits
    // sort before letters: C800 is above A000, 9FFF below.
    for (const Json& block : upper.at("blocks")) high = high || block.at("mcb").get<std::string>() >= "A000";
    EXPECT_TRUE(high);
    // Past the sixteenth, a program has no letter.
    Json crowded = Json::parse(dir_.run("--json --machine crowded").out);
    EXPECT_EQ(crowded.at("programs").at(15).at("letter"), "P");
    EXPECT_TRUE(crowded.at("programs").at(16).at("letter").is_null());
}

// The programs the overview leaves out are there too, each with why and its MCB name field,
// which is never given as a path.
TEST_F(JsonReport, ProgramsLeftOutCarryTheirReasonAndMcbName) {
    Json demo = Json::parse(dir_.run("--json --machine demo").out);
    ASSERT_EQ(demo.at("leftOut").size(), 1u);
    const Json& shell = demo.at("leftOut").at(0);
    EXPECT_EQ(shell.at("reason"), "no-path");
    EXPECT_EQ(shell.at("mcbName").at("text"), "COMMAND");
    // The name is seven letters and a zero byte. The text stops before the zero, while the hex
    // shows all eight bytes.
    EXPECT_EQ(shell.at("mcbName").at("hex"), "434F4D4D414E4400");
    EXPECT_FALSE(shell.contains("name"));
    // The PSP segment identifies a program, so this shows that the shell is not in both lists.
    for (const Json& program : demo.at("programs")) EXPECT_NE(program.at("psp"), shell.at("psp"));
}

TEST_F(JsonReport, AnotherParserAcceptsTheDocument) {
    // Odd bytes and a file name that is not UTF-8 must still give valid JSON.
    std::string odd = dir_.write("odd\xff\x01.bin", oddBytesImage());
    // The name holds bytes that are not plain text, so it is put in single quotes for the shell.
    for (const std::string& image : {std::string("--machine demo"), std::string("--machine crowded"), "--image '" + odd + "'"}) {
        Outcome o = dir_.shell("$SLINGER --json " + image + " | python3 -m json.tool");
        // The status is that of json.tool, which fails on invalid JSON; the check after it shows
        // that a real document came through.
        EXPECT_EQ(o.status, 0) << image << o.err;
        EXPECT_NE(o.out.find("\"programs\""), std::string::npos) << image;
    }
}

}  // namespace
