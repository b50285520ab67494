#include "platform/host/cli/image_warnings.h"

#include <algorithm>
#include <cstdio>

#include "platform/host/cli/image_report.h"
#include "scan/dos_layout.h"

namespace {

// The display adapter's window: the simulated PC never takes it from an image, and a
// virtual machine's core holds no RAM there (QEMU leaves the VGA window out), so a hole
// there is no news.
constexpr uint32_t displayWindowLinear = 0xA0000;
constexpr uint32_t displayWindowEnd = 0xC0000;

std::string linearText(uint32_t linear) {
    char text[16];
    std::snprintf(text, sizeof text, "%06Xh", static_cast<unsigned>(linear));
    return text;
}

// The absent ranges, less the display window.
std::vector<AbsentRange> holesWorthSaying(const ImageLoad& load) {
    std::vector<AbsentRange> holes;
    for (const AbsentRange& a : load.absent) {
        uint32_t end = a.linear + a.bytes;
        if (a.linear < displayWindowLinear) holes.push_back({a.linear, std::min(end, displayWindowLinear) - a.linear});
        if (end > displayWindowEnd) {
            uint32_t from = std::max(a.linear, displayWindowEnd);
            holes.push_back({from, end - from});
        }
    }
    return holes;
}

}  // namespace

std::string linearRangeText(uint32_t linear, uint32_t bytes) {
    return linearText(linear) + " to " + linearText(linear + bytes - 1);
}

std::string upperMemoryMissingText(const UpperMemoryMissing& missing) {
    return "programs loaded high are not in the dump: the list of lists names an upper memory chain at " +
           hex4(missing.firstUpperMcb) + "h, and its block at " + hex4(missing.mcbOutside) + "h (byte " +
           std::to_string(uint32_t{missing.mcbOutside} * paragraphBytes) + ") lies outside the image";
}

std::string upperMemoryUnmappedText(const UpperMemoryUnmapped& unmapped) {
    return "upper memory from segment " + hex4(unmapped.noMcbAt) +
           "h on is mapped by the machine's memory manager (EMM386, JEMM) and this dump holds physical memory: the "
           "list of lists names an upper memory chain at " + hex4(unmapped.firstUpperMcb) + "h, and its block at " +
           hex4(unmapped.noMcbAt) + "h holds no MCB here, so programs loaded high are not in the dump; take a dump of "
           "the CPU's view with QEMU's memsave 0 0x110000 \"dump.bin\" (or an ELF core)";
}

std::vector<std::string> imageWarnings(const ImageLoad& load) {
    std::vector<std::string> warnings;
    std::vector<AbsentRange> holes = load.format == ImageFormat::raw ? std::vector<AbsentRange>{} : holesWorthSaying(load);
    if (!holes.empty()) {
        std::string text = load.view == ImageView::translated
                               ? "warning: the CPU's page tables map no memory of the ELF core to "
                               : "warning: no segment of the ELF core holds ";
        for (size_t i = 0; i < holes.size(); ++i) text += (i > 0 ? ", " : "") + linearRangeText(holes[i].linear, holes[i].bytes);
        warnings.push_back(text + "; " + (holes.size() == 1 ? "those addresses read" : "they read") + " as FFh");
    }
    if (!load.pagingNotRead.empty()) warnings.push_back("warning: " + load.pagingNotRead);
    if (load.upperMemoryMissing) warnings.push_back("warning: " + upperMemoryMissingText(*load.upperMemoryMissing));
    if (load.upperMemoryUnmapped) warnings.push_back("warning: " + upperMemoryUnmappedText(*load.upperMemoryUnmapped));
    return warnings;
}
