// The overview: one row per program under the title bar, the key-hint bar, and nothing
// else touched.
#include "help/help.h"
#include "screen_fixture.h"
#include "views/views.h"

namespace {

// Registers programs, draws, and compares the text rows, attribute runs and cursor state with
// strings built from these constants. Programs must be added before drawing, and their order
// decides letter and row: the first is A on row 6. An attribute run is a hex attribute, a star and
// a column count, so the counts of one row add up to 80.
const std::string titleRow = " Slingerpotvast" + std::string(45, ' ') + "Eigen ontwikkeling";
const std::string heading = std::string(6, ' ') + "In het geheugen zijn de volgende toepassingsprogramma's aanwezig:";
const std::string name36 = "C:\\HULPMIDDELEN\\GEHEUGEN\\BEWAKER.EXE";
const std::string name37 = "C:\\HULPMIDDELEN\\TOETSENBORD\\STUUR.COM";
const std::string bar = "70*79 07*1";
const std::string programRowColours = "07*15 0F*36 07*29";

// The prefix takes 15 columns and field must already be 36 wide, so size starts at column 52.
// Callers pad or cut the name and right-align the size themselves; 15 and 36 are also the first
// two runs of programRowColours.
std::string programRow(char letter, const std::string& field, const std::string& size) {
    return std::string(11, ' ') + letter + ".  " + field + size + " bytes";
}

class OverviewTest : public ScreenFixture {
protected:
    void draw() {
        drawTitleBar();
        drawOverview();
    }
};

TEST_F(OverviewTest, OneProgram) {
    ASSERT_EQ(name36.size(), 36u);
    addProgram(name36, 655360);
    draw();
    EXPECT_EQ(screen(), screenWith({
                            {1, titleRow},
                            {4, heading},
                            {6, programRow('A', name36, "  655360")},
                            {23, " [F1] Help/instrukties     [A] Meer programma-informatie     [Esc] Einde"},
                        }));
    EXPECT_EQ(attributeRuns(), attributesWith({{1, bar}, {6, programRowColours}, {23, bar}}));
    EXPECT_EQ(cursorRow(), 23);
    // The hint text is 72 characters long, so the cursor ends one column past it.
    EXPECT_EQ(cursorColumn(), 73);
    EXPECT_EQ(currentAttribute(), 0x70);
    EXPECT_TRUE(pc.cursorHidden());
}

TEST_F(OverviewTest, SeveralProgramsWithEmptyLongAndShortNames) {
    ASSERT_EQ(name37.size(), 37u);
    addProgram("", 0);
    // One character too long for the 36-column field: the tail is kept and the leading C is lost.
    addProgram(name37, 1234);
    addProgram("C:\\DOS\\DOSKEY.COM", 4096);
    draw();
    EXPECT_EQ(screen(), screenWith({
                            {1, titleRow},
                            {4, heading},
                            {6, programRow('A', std::string(36, ' '), "       0")},
                            {7, programRow('B', name37.substr(1), "    1234")},
                            {8, programRow('C', "C:\\DOS\\DOSKEY.COM" + std::string(19, ' '), "    4096")},
                            {23, " [F1] Help/instrukties     [A]-[C] Meer programma-informatie     [Esc] Einde"},
                        }));
    EXPECT_EQ(attributeRuns(),
              attributesWith({{1, bar}, {6, programRowColours}, {7, programRowColours}, {8, programRowColours}, {23, bar}}));
    // "[A]-[C]" is four characters longer than "[A]", which moves the cursor from 73 to 77.
    EXPECT_EQ(cursorColumn(), 77);
    EXPECT_EQ(currentAttribute(), 0x70);
}

TEST_F(OverviewTest, SixteenProgramsFillRowsSixToTwentyOne) {
    std::vector<ScreenRow> rows = {{1, titleRow}, {4, heading}};
    // Letters A to P land on rows 6 to 21, so row 22 must stay blank above the hint bar.
    for (int i = 0; i < 16; ++i) {
        std::string name = "C:\\TSR\\T" + std::to_string(i) + ".COM";
        addProgram(name, 0x40 * 16);
        rows.push_back({6 + i, programRow(static_cast<char>('A' + i), name + std::string(36 - name.size(), ' '),
                                          "    1024")});
    }
    rows.push_back({23, " [F1] Help/instrukties     [A]-[P] Meer programma-informatie     [Esc] Einde"});
    draw();
    EXPECT_EQ(screen(), screenWith(rows));
    EXPECT_EQ(row(22), std::string(80, ' '));
}

TEST_F(OverviewTest, SizesBeyondEightDigitsAreMarkedNotCut) {
    addProgram("A", 123456789);
    addProgram("B", 2147483647);
    draw();
    // Nine digits overflow the 8-column size field: a percent sign goes in front and the text
    // after it shifts right, leaving 12 trailing blanks, or 11 with ten digits.
    EXPECT_EQ(row(6).substr(51), "%123456789  bytes" + std::string(12, ' '));
    EXPECT_EQ(row(7).substr(51), "%2147483647  bytes" + std::string(11, ' '));
}

// The overview is drawn over whatever the detail screen left; only rows 2..22 and
// columns 1..79 of row 23 are rewritten.
TEST_F(OverviewTest, RewritesTheWorkAreaAndLeavesTheRestAlone) {
    for (int i = 0; i < 2000; ++i) pc.page()[i] = 0x4F78;  // 'x' in 15 on 4 everywhere
    addProgram("C:\\X.COM", 16);
    // Called directly because draw() would also repaint row 1, which has to keep its junk here.
    drawOverview();
    const std::string junk(80, 'x');
    EXPECT_EQ(row(1), junk);
    EXPECT_EQ(row(24), junk);
    EXPECT_EQ(row(25), junk);
    // Column 80 of the hint bar is not written, which is why bar ends in a separate one-column
    // run.
    EXPECT_EQ(row(23).substr(79), "x");
    EXPECT_EQ(attributeRuns(1), "4F*80");
    EXPECT_EQ(attributeRuns(23), "70*79 4F*1");
    EXPECT_EQ(attributeRuns(24), "4F*80");
    EXPECT_EQ(attributeRuns(25), "4F*80");
    for (int r = 2; r <= 22; ++r) {
        EXPECT_EQ(row(r).find('x'), std::string::npos) << "row " << r;
        EXPECT_EQ(attributeRuns(r), r == 6 ? programRowColours : "07*80") << "row " << r;
    }
}

}  // namespace
