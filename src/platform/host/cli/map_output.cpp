#include "platform/host/cli/map_output.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>

#include "platform/host/cli/listing.h"
#include "platform/host/cli/messages.h"
#include "platform/host/pc/simulated_pc.h"
#include "platform/host/report/memory_map.h"

namespace {

std::string titleOf(const ImageSource& source) {
    if (!source.file) return "the built-in machine " + source.machine;
    return *source.file == standardInputName ? std::string("standard input") : quoted(*source.file);
}

MapInput mapInputOf(const ImageReport& report, const ImageSource& source) {
    MapInput input;
    input.title = titleOf(source);
    input.first = &report.firstMegabyte;
    for (const ProgramReport& p : report.programs) input.programs.push_back({p.psp, glyphText(p.name)});
    for (const LeftOutReport& l : report.leftOut) input.programs.push_back({l.psp, glyphText(mcbNameText(l.mcbName))});
    input.absent = absentFromImage(report.imageBytes, report.load);
    return input;
}

}  // namespace

namespace {

ImageReport gatherOnItsOwnPc(const SimulatedPc& pc, const ImageSource& source) {
    SimulatedPc own;
    own.setMonochrome(pc.monochrome());
    own.setImage(pc.image());
    own.setListOfLists(pc.lolSegment(), pc.lolOffset());
    return gatherReport(own, source);
}

}  // namespace

bool writeMapFile(SimulatedPc& pc, bool untouched, const ImageSource& source, const std::string& path,
                  std::ostream& standardOutput, std::string& error) {
    const ImageReport report = untouched ? gatherOnItsOwnPc(pc, source) : gatherReport(pc, source);
    MapInput input = mapInputOf(report, source);
    if (path == standardInputName) {
        writeMemoryMap(input, standardOutput);
        return true;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) writeMemoryMap(input, file);
    if (file) file.close();
    if (!file) {
        error = quoted(path) + ": " + (errno != 0 ? std::strerror(errno) : "cannot be written");
        return false;
    }
    return true;
}
