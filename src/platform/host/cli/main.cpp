// slingerpotvast: the DOS resident-program lister on a simulated PC.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/cli/batch_screens.h"
#include "platform/host/cli/command_line.h"
#include "platform/host/pc/image_file.h"
#include "platform/host/pc/key_names.h"
#include "platform/host/cli/listing.h"
#include "platform/host/pc/machines.h"
#include "platform/host/pc/simulated_pc.h"
#include "platform/host/terminal/terminal.h"

int main(int argc, char** argv) {
    CommandLine line;
    std::string error;
    if (!parseCommandLine(argc, argv, line, error)) {
        std::cerr << "slingerpotvast: " << error << "\nTry 'slingerpotvast --help' for more information.\n";
        return 2;
    }
    if (line.help) {
        std::cout << usageText();
        return 0;
    }
    if (line.version) {
        std::cout << versionText();
        return 0;
    }

    SimulatedPc pc;
    pc.setMonochrome(line.mono);
    if (line.image) {
        if (!loadImageFile(*line.image, line.lol, pc, error)) {
            std::cerr << "slingerpotvast: " << error << "\n";
            return 1;
        }
    } else if (!buildMachine(line.machine, pc)) {
        std::cerr << "slingerpotvast: unknown machine '" << line.machine << "'\n";
        return 2;
    }
    if (line.lol && !line.image) pc.setListOfLists(line.lol->segment, line.lol->offset);

    if (line.list) return printListing(pc, std::cout, std::cerr);
    if (line.screens) return runScreens(pc, std::cout, line.keys, line.attributes);
    return runInTerminal(pc);
}
