#pragma once
// Runs the whole program on a simulated PC with scripted keys and collects the
// screens it waited on, as the --screens option prints them.
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/cli/batch_screens.h"
#include "platform/host/pc/image_builder.h"
#include "platform/host/pc/simulated_pc.h"
#include "shell/program.h"

struct RunResult {
    int status = -1;
    std::vector<std::string> headers;  // "key", "delay", "exit"
    std::vector<std::string> screens;  // 25 rows of glyph text each
};

inline RunResult runWithKeys(SimulatedPc& pc, const std::vector<uint16_t>& keys) {
    std::ostringstream out;
    RunResult result;
    result.status = runScreens(pc, out, keys, false);
    std::istringstream in(out.str());
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("--- screen ", 0) == 0) {
            size_t open = line.find('(');
            result.headers.push_back(line.substr(open + 1, line.size() - open - 2));
            result.screens.emplace_back();
        } else if (!result.screens.empty()) {
            result.screens.back() += line + "\n";
        }
    }
    return result;
}

// Runs the program on the PC's own front end to its end; the exit status.
inline int runToEnd() {
    try {
        runProgram();
    } catch (const ProgramExit& e) {
        return e.code;
    }
    return -1;
}

// Row r (1-based) of a printed screen, padded to its full text.
inline std::string screenRow(const std::string& screen, int row) {
    std::istringstream in(screen);
    std::string line;
    for (int r = 1; r <= row && std::getline(in, line); ++r) {
        if (r == row) return line;
    }
    return "";
}

// A machine of n application programs behind DOS's own block and a shell.
inline void buildPrograms(SimulatedPc& pc, int programs) {
    ImageBuilder b;
    b.startChain(0x0253);
    b.dosBlock(0x0100);
    b.program({{"COMSPEC=C:\\COMMAND.COM"}, std::nullopt, "", 0x000A, 0x0100});
    for (int i = 0; i < programs; ++i) {
        b.program({{"PATH=C:\\DOS"}, "C:\\TSR\\T" + std::to_string(i) + ".COM", " /" + std::to_string(i), 0, 0x0040});
    }
    b.freeBlock(0x0010);
    b.endChain();
    b.install(pc);
}
