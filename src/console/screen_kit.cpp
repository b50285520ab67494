/*
 * Places text through the console with the cursor hidden and polls the keyboard for screens that
 * wait on a key.
 */
#include "console/screen_kit.h"

#include "console/console.h"

void moveTo(int16_t row, int16_t column) {
    moveCursor(row, column);
    showCursor(false);
}

void writeAt(int16_t row, int16_t column, Text text) {
    moveTo(row, column);
    writeText(text);
}

void writeLines(const PlacedText* lines, int16_t count, bool endLines) {
    for (int16_t i = 0; i < count; ++i) {
        writeAt(lines[i].row, lines[i].column, lines[i].text());
        if (endLines) newLine();
    }
}

void discardKeys() {
    while (!pollKey().isEmpty()) {
    }
}

void waitForEsc(void (*onF1)()) {
    KeyText key = pollKey();
    while (key != KEY_ESC) {
        key = pollKey();
        if (onF1 != nullptr && key == KEY_F1) {
            // The key is read inside the loop, so Esc is tested again here; otherwise the Esc that
            // ends the wait would beep.
            onF1();
        } else if (!key.isEmpty() && key != KEY_ESC) {
            beep();
        }
    }
}
