// slingerpotvast: the DOS resident-program lister on a simulated PC.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "platform/host/cli/batch_screens.h"
#include "platform/host/cli/checked_output.h"
#include "platform/host/cli/command_line.h"
#include "platform/host/cli/image_report.h"
#include "platform/host/cli/image_warnings.h"
#include "platform/host/cli/json_report.h"
#include "platform/host/cli/listing.h"
#include "platform/host/cli/map_output.h"
#include "platform/host/cli/messages.h"
#include "platform/host/image/image_file.h"
#include "platform/host/pc/machines.h"
#include "platform/host/pc/simulated_pc.h"
#include "platform/host/qmp/qmp_snapshot.h"
#include "platform/host/terminal/terminal.h"

namespace {

constexpr int usageStatus = 2;
constexpr int failureStatus = 1;

void warn(const std::string& what) { std::cerr << programName << ": " << what << '\n'; }

// Ends a run that printed to standard output: a failed write turns any status into 1.
int finish(CheckedOutput& output, int status) {
    std::string error;
    if (output.finish(error)) return status;
    warn(error);
    return failureStatus;
}

void warnAboutImage(const std::string& name, const ImageLoad& load);

bool loadImage(const CommandLine& line, SimulatedPc& pc, ImageLoad& load) {
    const std::string& path = *line.image;
    std::string name = path == standardInputName ? "standard input" : quoted(path);
    load.onWait = [&](const std::string& waitingFor) { warn(name + ": " + waitingFor + " (Ctrl+C ends)"); };
    std::string error;
    if (!loadImageFile(path, line.lol, pc, error, load)) {
        warn(name + ": " + error);
        return false;
    }
    warnAboutImage(name, load);
    return true;
}

// --qmp: one snapshot of the running guest, warned about as an image.
bool snapshotQemu(const CommandLine& line, SimulatedPc& pc, QmpSnapshot& snapshot, ImageLoad& load) {
    std::string name = quoted(*line.qmp);
    std::string error;
    if (!takeQmpSnapshot(*line.qmp, line.lol, pc, snapshot, load, error)) {
        warn(name + ": " + error);
        return false;
    }
    warnAboutImage(name, load);
    return true;
}

void warnAboutImage(const std::string& name, const ImageLoad& load) {
    // A core's missing memory is said by imageWarnings, range by range.
    if (load.format == ImageFormat::raw && load.bytes < conventionalMemoryBytes) {
        warn(name + ": warning: only " + std::to_string(load.bytes) +
             " bytes, less than the 655360 of conventional memory; addresses past its end read as FFh");
    }
    if (load.chosen) {
        std::vector<size_t> others = otherSoundCandidates(load);
        if (!others.empty()) {
            warn(name + ": warning: " + std::to_string(others.size() + 1) +
                 " lists of lists lead to a sound chain; using " +
                 segmentOffsetText(load.candidates[*load.chosen].address) + " (--lol chooses another)");
        }
    }
    for (const std::string& warning : imageWarnings(load)) warn(name + ": " + warning);
}

// The terminal reads keys from standard input: after an image came through it, take
// the keyboard from the controlling terminal instead.
void keyboardFromTerminal() {
    int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) return;  // the terminal then refuses as for any input that is not a terminal
    ::dup2(tty, STDIN_FILENO);
    ::close(tty);
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    std::string error;
    if (!parseCommandLine(argc, argv, line, error)) {
        std::cerr << usageErrorText(error);
        return usageStatus;
    }
    CheckedOutput output(STDOUT_FILENO);
    std::ostream out(&output);
    if (line.help || line.version) {
        out << (line.help ? usageText() : versionText());
        return finish(output, 0);
    }

    SimulatedPc pc;
    pc.setMonochrome(line.mono);
    ImageLoad load;
    ImageSource source;
    QmpSnapshot snapshot;
    if (line.qmp) {
        if (!snapshotQemu(line, pc, snapshot, load)) return failureStatus;
        source.qmp = &snapshot;
        source.load = &load;
    } else if (line.image) {
        if (!loadImage(line, pc, load)) return failureStatus;
        source.file = line.image;
        source.load = &load;
    } else {
        buildMachine(line.machine, pc);  // the name was checked with the options
        source.machine = line.machine;
        if (line.lol) pc.setListOfLists(line.lol->segment, line.lol->offset);
    }
    source.lolGiven = line.lol.has_value();

    if (line.map) {
        if (!writeMapFile(pc, line.screens, source, *line.map, out, error)) {
            warn(error);
            return failureStatus;
        }
        if (!line.list && !line.json && !line.screens) return finish(output, 0);
    }
    if (line.list || line.json) {
        ImageReport report = gatherReport(pc, source);
        int status = 0;
        if (line.json) {
            printJsonReport(report, source, out);
        } else {
            status = printListing(report, line.listTables, out, std::cerr, line.allVectors);
        }
        return finish(output, status);
    }
    if (line.screens) return finish(output, runScreens(pc, out, line.keys, line.attributes));
    if (line.image && *line.image == standardInputName) keyboardFromTerminal();
    return runInTerminal(pc);
}
