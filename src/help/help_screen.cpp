/*
 * Shows the help page over the screen in use and puts that screen back after Esc. showHelp saves
 * the state before its first setColor and clearScreen, because the save reads the cursor, the
 * colours and the page from the live screen. The redraw function is called only when no copy of
 * the page could be borrowed, and must be a real function then.
 */
#include "console/console.h"
#include "console/screen_kit.h"
#include "help/help.h"
#include "help/title_texts.h"

namespace {

constexpr int16_t helpTextColumn = 2;

constexpr PlacedText helpFrameTexts[] = {
    {1, titleColumn, programTitle},
    {1, 31, "HELP / INSTRUKTIES"},
    {1, makerNoticeColumn, makerNotice},
    {hintBarRow, 2, "[Esc] Terug naar programma"},
};

// \x82 is e acute in CP437.
constexpr PlacedText helpLines[] = {
    {4, helpTextColumn, "Met dit programma kan bepaald worden welke programma's zich in het geheugen"},
    {5, helpTextColumn, "van de PC bevinden en hoeveel ruimte deze programma's in beslag nemen."},
    {7, helpTextColumn, "Bovendien kunnen een aantal gegevens betreffende deze programma's worden"},
    {8, helpTextColumn, "opgevraagd: meegegeven parameters, environment-gegevens (bv. het pad),"},
    {9, helpTextColumn, "en de geheugensegmenten waar het programma en de environment zich bevinden."},
    {11, helpTextColumn, "Alleen toepassingsprogramma's worden geregistreerd, systeemprogramma's"},
    {12, helpTextColumn, "worden genegeerd."},
    {14, helpTextColumn, "U kunt zo bepalen welke programma's resident (d.w.z. op de achtergrond)"},
    {15, helpTextColumn, "in het geheugen aanwezig zijn."},
    {17, helpTextColumn, "Het eerste scherm geeft een totaaloverzicht."},
    {18, helpTextColumn, "Nadere gegevens over \x82\x82n van de programma's kunnen worden opgevraagd"},
    {19, helpTextColumn, "door op de bij dat programma in het totaaloverzicht genoemde lettertoets"},
    {20, helpTextColumn, "te drukken."},
};

}  // namespace

void showHelp(Redraw redraw) {
    ScreenState state;
    saveScreenState(state);
    setColor(colorLightGrey, colorBlack);
    clearScreen();
    setColor(colorWhite, colorBlack);
    writeLines(helpFrameTexts, sizeof helpFrameTexts / sizeof helpFrameTexts[0]);
    // This switches to black on light grey, so the white frame texts have to be written before it.
    drawHelpText();
    // Keys typed before the page was up are dropped, so an earlier Esc cannot close it at once.
    discardKeys();
    waitForEsc();
    restoreScreenState(state, redraw);
}

void drawHelpText() {
    setColor(colorBlack, colorLightGrey);
    // The panel is blanked first, as the lines written next cover only parts of their rows.
    for (int16_t row = workFirstRow; row <= workLastRow; ++row) writeAt(row, 1, spaces(barWidth));
    writeLines(helpLines, sizeof helpLines / sizeof helpLines[0]);
}
