// The help page, its key loop, and the save and restore of the screen it covers,
// on the colour and the monochrome adapter.
#include "help/help.h"
#include "screen_fixture.h"
#include "views/views.h"

namespace {

// Shows the help page over a filled or a drawn screen and compares what comes back with a copy
// taken before. ScriptedKeys supplies the keys and records the screen and its colours before each
// one. Every test runs on both adapters, with and without memory from DOS: with it the covered
// page is copied, without it a redraw function draws it again. One cell, row 25 column 79, is
// exempt, because saving blanks it to learn the current colour.
const std::string helpPage = screenWith({
    {1, " Slingerpotvast" + std::string(15, ' ') + "HELP / INSTRUKTIES" + std::string(12, ' ') + "Eigen ontwikkeling"},
    {4, " Met dit programma kan bepaald worden welke programma's zich in het geheugen"},
    {5, " van de PC bevinden en hoeveel ruimte deze programma's in beslag nemen."},
    {7, " Bovendien kunnen een aantal gegevens betreffende deze programma's worden"},
    {8, " opgevraagd: meegegeven parameters, environment-gegevens (bv. het pad),"},
    {9, " en de geheugensegmenten waar het programma en de environment zich bevinden."},
    {11, " Alleen toepassingsprogramma's worden geregistreerd, systeemprogramma's"},
    {12, " worden genegeerd."},
    {14, " U kunt zo bepalen welke programma's resident (d.w.z. op de achtergrond)"},
    {15, " in het geheugen aanwezig zijn."},
    {17, " Het eerste scherm geeft een totaaloverzicht."},
    {18, " Nadere gegevens over \u00e9\u00e9n van de programma's kunnen worden opgevraagd"},
    {19, " door op de bij dat programma in het totaaloverzicht genoemde lettertoets"},
    {20, " te drukken."},
    {23, " [Esc] Terug naar programma"},
});

// Each entry is an attribute times a number of cells, and each row adds up to 80. Rows 2 to 22 are
// 70h except for column 80, which stays 07h.
std::string helpColours() {
    std::vector<ScreenRow> rows = {{1, "07*1 0F*14 07*15 0F*18 07*12 0F*18 07*2"}, {23, "07*1 0F*26 07*53"}};
    for (int r = 2; r <= 22; ++r) rows.push_back({r, "70*79 07*1"});
    return attributesWith(rows);
}

constexpr int probeCell = 24 * 80 + 78;  // row 25, column 79
constexpr uint16_t blankProbe = 0x0720;

// Every cell different, the probe cell included.
void fillCells() {
    // The attribute repeats every 127 cells and the character every 256. These have no common
    // factor, so no pair returns within 2000 cells, and a shifted or missing cell cannot go
    // unnoticed.
    for (int i = 0; i < 2000; ++i) {
        SimulatedPc::current().page()[i] = static_cast<uint16_t>((i % 0x7F) << 8 | (i * 7 % 256));
    }
}

// What a screen's own redraw gives: its cells, row 25 blank as every screen leaves it.
void redrawFilled() {
    fillCells();
    SimulatedPc::current().page()[probeCell] = blankProbe;
}

// Draws in the same order as the tests do before they copy the page, so the redraw can match cell
// for cell.
void redrawOverview() {
    drawTitleBar();
    drawOverview();
}

struct Setup {
    bool mono;
    bool lends;  // DOS lends the memory for the page's copy
};

class HelpTest : public ScreenFixture, public ::testing::WithParamInterface<Setup> {
protected:
    void SetUp() override {
        // Adapter and memory are set before the base SetUp, because the video segment is already
        // chosen when it returns.
        pc.setMonochrome(GetParam().mono);
        if (!GetParam().lends) pc.setPagesToLend(0);
        ScreenFixture::SetUp();
        ASSERT_EQ(videoSegment, GetParam().mono ? monoSegment : colourSegment);
    }
    void TearDown() override {
        EXPECT_FALSE(pc.pageLent());  // always given back
        if (!GetParam().lends) {
            EXPECT_EQ(pc.pagesLent(), 0);
        }
        ScreenFixture::TearDown();
    }
    // Colours 0 on 7 and the cursor left where the overview leaves them.
    void fillScreen() {
        fillCells();
        setColor(colorBlack, colorLightGrey);
        moveCursor(23, 77);
    }
    std::vector<uint16_t> page() const { return std::vector<uint16_t>(pc.page(), pc.page() + 2000); }
    // Takes the cells by value, so the caller's copy keeps its own probe cell.
    static std::vector<uint16_t> withBlankProbe(std::vector<uint16_t> cells) {
        cells[probeCell] = blankProbe;
        return cells;
    }
    // Offers the script, runs help to its end and copies the recordings out before the local keys
    // go. Each call replaces the recordings of the last.
    void help(std::vector<uint16_t> script, Redraw redraw = redrawFilled) {
        ScriptedKeys keys(std::move(script));
        offerKeys(keys);
        showHelp(redraw);
        screens = keys.screens;
        attributes = keys.attributes;
    }
    std::vector<std::string> screens, attributes;
};

TEST_P(HelpTest, ShowsThePageAndGivesEveryCellButTheProbeBack) {
    fillScreen();
    const std::vector<uint16_t> before = page();
    help({key::esc});
    // One key in the script means one recorded screen; the ASSERT guards the index below.
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0], helpPage);
    EXPECT_EQ(attributes[0], helpColours());
    EXPECT_EQ(page(), withBlankProbe(before));
    EXPECT_EQ(cursorRow(), 23);
    EXPECT_EQ(cursorColumn(), 77);
    EXPECT_EQ(currentAttribute(), 0x70);
    EXPECT_TRUE(pc.cursorHidden());
    EXPECT_EQ(tones(), 0u);
}

TEST_P(HelpTest, OpenedTwiceFromTheSameScreenGivesItBackEachTime) {
    drawTitleBar();
    addProgram("C:\\DOS\\DOSKEY.COM", 4096);
    drawOverview();
    const std::vector<uint16_t> before = page();
    help({key::esc}, redrawOverview);
    EXPECT_EQ(page(), withBlankProbe(before));
    // The second round starts from the restored screen, so anything the first left behind would
    // show up here.
    help({key::esc}, redrawOverview);
    EXPECT_EQ(page(), withBlankProbe(before));
    EXPECT_EQ(screens.at(0), helpPage);
    EXPECT_EQ(cursorColumn(), 73);
}

TEST_P(HelpTest, KeysTypedBeforeHelpAreThrownAway) {
    fillScreen();
    // These go straight into the keyboard buffer, unlike the script, which is offered while help
    // waits.
    for (uint16_t typed : {key::letter('a'), key::esc, key::f1}) pc.pushKey(typed);
    help({key::esc});
    EXPECT_EQ(screens.size(), 1u);  // the typed Esc did not close it
    EXPECT_EQ(tones(), 0u);
}

TEST_P(HelpTest, EveryKeyButEscBeepsAndChangesNothing) {
    fillScreen();
    const std::vector<uint16_t> before = page();
    const std::vector<uint16_t> others = {key::letter('x'), key::f1, key::scan27, key::shiftF1, key::enter};
    std::vector<uint16_t> script = others;
    script.push_back(key::esc);
    help(script);
    // One beep for each wrong key, and none for the closing Esc.
    EXPECT_EQ(tones(), others.size());
    ASSERT_EQ(screens.size(), script.size());
    // Screens are recorded before each key, so screen i + 1 shows that key i changed nothing.
    for (size_t i = 0; i < screens.size(); ++i) {
        EXPECT_EQ(screens[i], helpPage) << "before key " << i;
        EXPECT_EQ(attributes[i], helpColours()) << "before key " << i;
    }
    EXPECT_EQ(page(), withBlankProbe(before));
}

TEST_P(HelpTest, SaveLearnsTheColoursThroughTheProbe) {
    fillScreen();
    setColor(colorWhite, colorRed);
    moveCursor(5, 40);
    ScreenState state;
    saveScreenState(state);
    EXPECT_EQ(state.row, 5);
    EXPECT_EQ(state.column, 40);
    // The attribute read from the probe cell, 4Fh, splits into foreground 15 and background 4.
    EXPECT_EQ(state.foreground, 15);
    EXPECT_EQ(state.background, 4);
    EXPECT_EQ(pc.page()[probeCell], blankProbe);
    EXPECT_EQ(state.page != 0, GetParam().lends);
    if (GetParam().lends) {
        // The copy holds the blank as well, so it was taken after the probe; restoring it
        // therefore cannot bring the old cell back.
        EXPECT_EQ(pc.lentPage()[probeCell], blankProbe);
    }
    EXPECT_EQ(currentAttribute(), 0x07);
    // The probe's blank in column 79 leaves the cursor in column 80, with no scroll.
    EXPECT_EQ(cursorRow(), 25);
    EXPECT_EQ(cursorColumn(), 80);
    // Disturbs colour, cursor and page, so that the values checked after the restore cannot be
    // leftovers.
    setColor(colorBlack, colorBlack);
    clearScreen();
    restoreScreenState(state, redrawFilled);
    EXPECT_EQ(currentAttribute(), 0x4F);
    EXPECT_EQ(cursorRow(), 5);
    EXPECT_EQ(cursorColumn(), 40);
}

// Each save holds its own copy in the memory DOS lent, given back at its restore; without
// it, each restore draws its own screen again.
const char* drawnText = "";
// Takes its text from drawnText, because a redraw function has no arguments. It ends in colour
// 0Fh, with the cursor right behind the text.
void redrawText() {
    setColor(colorLightGrey, colorBlack);
    clearScreen();
    setColor(colorWhite, colorBlack);
    writeText(Text(drawnText, static_cast<int16_t>(std::string(drawnText).size())));
}

TEST_P(HelpTest, EachSaveHoldsItsOwnCopyUntilItsRestore) {
    for (const char* text : {"eerste", "tweede"}) {
        drawnText = text;
        redrawText();
        const std::vector<uint16_t> shown = withBlankProbe(page());
        ScreenState state;
        saveScreenState(state);
        EXPECT_EQ(pc.pageLent(), GetParam().lends) << text;
        // An empty text makes any redraw visible: with lent memory the old text can only come from
        // the copy. Without that memory the redraw is the only source, so the text is put back
        // below.
        drawnText = "";
        setColor(colorLightGrey, colorBlack);
        clearScreen();
        if (!GetParam().lends) drawnText = text;
        restoreScreenState(state, redrawText);
        EXPECT_EQ(page(), shown) << text;
        EXPECT_EQ(currentAttribute(), 0x0F) << text;
        // Both words have six letters, so the cursor stands in column 7.
        EXPECT_EQ(cursorColumn(), 7) << text;
    }
    // Counts the loans made over the whole test, one for each round, while pageLent tells whether
    // one is open now.
    EXPECT_EQ(pc.pagesLent(), GetParam().lends ? 2 : 0);
}

// Without memory from DOS the screen under help is drawn again, and the cells no screen
// draws, which a long environment string left on rows 23 and 24, are put back: the
// overview after such a detail screen, and that detail screen itself.
TEST_P(HelpTest, ADetailScreensLeftoversComeBackEitherWay) {
    ImageBuilder b;
    constexpr uint16_t psp = 0x0300;
    constexpr uint16_t environment = 0x0100;
    // The control block sits one paragraph before its memory. 40h paragraphs are 1024 bytes,
    // enough for the 656 bytes of strings.
    b.mcb(environment - 1, 'M', psp, 0x0040);
    std::string block;
    for (int i = 1; i <= 7; ++i) block += "VAR" + std::to_string(i) + "=x" + '\0';
    // The first zero ends the string and the second the environment.
    block += "LONG=" + std::string(600, 'z') + '\0' + '\0';
    b.bytes(environment, 0, block);
    // The command tail's text starts at offset 81h of the PSP and ends with a carriage return.
    b.bytes(psp, 0x81, " /lang\r");
    useImage(b);
    int16_t n = addProgram("C:\\LANG.COM", 4096, psp, environment);
    drawTitleBar();
    // Queued beforehand, so that the detail screen closes at once and leaves its long string
    // behind.
    pc.pushKey(key::esc);
    showProgramDetail(n);
    drawOverview();
    // Makes sure that the overview really left the string's end in place; otherwise the comparison
    // below would prove nothing. Rows count from 0 here.
    ASSERT_EQ(pc.cellChar(23, 20), 'z');  // row 24 holds the string's end
    const std::vector<uint16_t> overview = page();
    help({key::esc}, redrawOverview);
    EXPECT_EQ(page(), withBlankProbe(overview));

    // F1 opens help from the detail screen, the first Esc closes help and the second the detail
    // screen. That records detail, help, detail.
    ScriptedKeys keys({key::f1, key::esc, key::esc});
    offerKeys(keys);
    showProgramDetail(n);
    ASSERT_EQ(keys.screens.size(), 3u);
    EXPECT_EQ(keys.screens[2], keys.screens[0]);
    EXPECT_EQ(keys.attributes[2], keys.attributes[0]);
    EXPECT_NE(keys.screens[1], keys.screens[0]);  // help showed between them
}

INSTANTIATE_TEST_SUITE_P(Adapters, HelpTest,
                         ::testing::Values(Setup{false, true}, Setup{true, true}, Setup{false, false}, Setup{true, false}),
                         [](const ::testing::TestParamInfo<Setup>& setup) {
                             // Gives names such as ColourPageLent or MonoNoMemory in place of a
                             // bare index.
                             return std::string(setup.param.mono ? "Mono" : "Colour") +
                                    (setup.param.lends ? "PageLent" : "NoMemory");
                         });

}  // namespace
