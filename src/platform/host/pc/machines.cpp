#include "platform/host/pc/machines.h"

#include <functional>
#include <utility>

#include "platform/host/pc/image_builder.h"
#include "platform/host/pc/simulated_pc.h"
#include "scan/dos_layout.h"

namespace {

using Strings = std::vector<std::string>;

// DOS 5 and 6 keep the list of lists in DOS's data segment at 0026h.
constexpr uint16_t dosDataSegment = 0x0116;
constexpr uint16_t lolOffset = 0x0026;
constexpr uint16_t firstMcb = 0x0255;

// DOS 4 and later write the program's name into the MCB of its main block.
void nameMcb(ImageBuilder& b, uint16_t blockSegment, const std::string& name) {
    std::string eight = name.substr(0, mcbNameLength);
    eight.resize(mcbNameLength, '\0');
    b.bytes(static_cast<uint16_t>(blockSegment - 1), mcbNameOffset, eight);
}

std::string fileStem(const std::string& path) {
    size_t slash = path.find_last_of('\\');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    return file.substr(0, file.find('.'));
}

struct Tsr {
    std::string path;
    std::string tail;
    uint16_t paragraphs;
};

const Strings masterStrings = {
    "COMSPEC=C:\\DOS\\COMMAND.COM",
    "PROMPT=$P$G",
    "PATH=C:\\DOS;C:\\UTILS;C:\\NC",
    "TEMP=C:\\TEMP",
};

// DOS's own blocks and COMMAND.COM as DOS 6 leaves them below the first program.
// Returns the shell's PSP.
uint16_t dosAndShell(ImageBuilder& b, const Strings& shellStrings) {
    b.startChain(firstMcb, dosDataSegment, lolOffset);
    uint16_t systemData = b.dosBlock(0x00E4);  // device drivers, buffers, files, FCBs
    nameMcb(b, systemData, "SD");
    b.dosBlock(0x0004);
    // COMMAND.COM's block comes first and its master environment right behind it.
    uint16_t shellPsp = static_cast<uint16_t>(b.nextMcb() + 1);
    b.block(shellPsp, 0x00A4);
    nameMcb(b, shellPsp, "COMMAND");
    uint16_t masterEnvironment = b.block(shellPsp, 0x0020);
    b.environment(masterEnvironment, shellStrings, std::nullopt);
    b.psp(shellPsp, masterEnvironment, " C:\\DOS\\ /E:512 /P");
    b.word(shellPsp, pspParentOffset, shellPsp);  // the primary shell is its own parent
    return shellPsp;
}

ImageBuilder::Loaded resident(ImageBuilder& b, uint16_t parent, const Strings& strings, const Tsr& tsr) {
    ImageBuilder::Loaded loaded = b.program({strings, tsr.path, tsr.tail, 0, tsr.paragraphs});
    nameMcb(b, loaded.psp, fileStem(tsr.path));
    b.word(loaded.psp, pspParentOffset, parent);
    return loaded;
}

void runningProgram(ImageBuilder& b, uint16_t parent, const Strings& strings,
                    uint16_t top = ImageBuilder::conventionalTop) {
    const std::string path = "C:\\UTILS\\SLINGER.COM";
    ImageBuilder::Loaded self = b.lastProgram({strings, path, "", 0, 0}, top);
    nameMcb(b, self.psp, fileStem(path));
    b.word(self.psp, pspParentOffset, parent);
}

ImageBuilder demo() {
    ImageBuilder b;
    const Strings soundStrings = {
        "COMSPEC=C:\\DOS\\COMMAND.COM",
        "PROMPT=$P$G",
        "PATH=C:\\DOS;C:\\UTILS;C:\\NC",
        "TEMP=C:\\TEMP",
        "TMP=C:\\TEMP",
        "BLASTER=A220 I5 D1 H5 P330 T6",
        "SOUND=C:\\SB16",
        "MIDI=SYNTH:1 MAP:E",
        "DIRCMD=/O:GN /P",
        "NC=C:\\NC",
        "MOUSE=C:\\MOUSE",
        "LANG=NL",
    };
    uint16_t shell = dosAndShell(b, soundStrings);
    const Strings early(masterStrings.begin(), masterStrings.begin() + 3);  // before SET TEMP
    resident(b, shell, early, {"C:\\DOS\\KEYB.COM", " NL,,C:\\DOS\\KEYBOARD.SYS", 0x0180});
    resident(b, shell, early, {"C:\\DOS\\DOSKEY.COM", "", 0x00FE});
    resident(b, shell, masterStrings, {"C:\\MOUSE\\MOUSE.COM", " /Y", 0x0430});
    resident(b, shell, masterStrings, {"C:\\DOS\\SHARE.EXE", " /L:500 /F:5100", 0x0111});
    ImageBuilder::Loaded capture =
        resident(b, shell, masterStrings, {"C:\\UTILS\\SCRNCAP.COM", " /K:F12", 0x0090});
    resident(b, shell, masterStrings,
             {"C:\\PROGRAMS\\NETWORK\\DRIVERS\\NE2000\\NE2000PD.COM", " 0x60 3 0x300", 0x0124});
    // The capture buffer, taken by SCRNCAP after the packet driver had loaded.
    b.block(capture.psp, 0x0100);
    b.freeBlock(0x0006);  // left behind by a program that has ended
    resident(b, shell, masterStrings, {"C:\\DOS\\PRINT.EXE", " /D:LPT1 /Q:10", 0x0169});
    ImageBuilder::Loaded commander = resident(b, shell, soundStrings, {"C:\\NC\\NC.EXE", "", 0x0062});
    b.freeBlock(0x0012);
    runningProgram(b, commander.psp, soundStrings);
    return b;
}

const std::vector<Tsr> manyTsrs = {
    {"C:\\DOS\\KEYB.COM", " NL,,C:\\DOS\\KEYBOARD.SYS", 0x0180},
    {"C:\\DOS\\DOSKEY.COM", "", 0x00FE},
    {"C:\\MOUSE\\MOUSE.COM", " /Y", 0x0430},
    {"C:\\DOS\\SHARE.EXE", " /L:500", 0x0111},
    {"C:\\DOS\\NLSFUNC.EXE", " C:\\DOS\\COUNTRY.SYS", 0x0030},
    {"C:\\DOS\\GRAPHICS.COM", " LASERJETII", 0x00C0},
    {"C:\\DOS\\PRINT.EXE", " /D:LPT1", 0x0169},
    {"C:\\DOS\\APPEND.EXE", " C:\\DATA", 0x0050},
    {"C:\\DOS\\MODE.COM", " LPT1:=COM1:", 0x0020},
    {"C:\\DOS\\VSAFE.COM", "", 0x0175},
    {"C:\\NET\\NE2000PD.COM", " 0x60 3 0x300", 0x0124},
    {"C:\\UTILS\\SCRNCAP.COM", " /K:F12", 0x0090},
    {"C:\\UTILS\\CAPSLOCK.COM", "", 0x0010},
    {"C:\\UTILS\\SCRNSAVE.COM", " 5", 0x0028},
    {"C:\\SB16\\SBCONFIG.EXE", " /Q", 0x0044},
    {"C:\\UTILS\\CLOCK.COM", "", 0x0018},
    {"C:\\UTILS\\KEYCLICK.COM", "", 0x0012},
    {"C:\\UTILS\\CDCACHE.EXE", " /S:256", 0x0200},
    {"C:\\NET\\REDIR.EXE", "", 0x0180},
};

// The shell, count resident programs from manyTsrs and the running program.
ImageBuilder loaded(size_t count) {
    ImageBuilder b;
    uint16_t shell = dosAndShell(b, masterStrings);
    for (size_t i = 0; i < count; ++i) resident(b, shell, masterStrings, manyTsrs.at(i));
    runningProgram(b, shell, masterStrings);
    return b;
}

// DOS 2 put no program path behind the environment: every program looks like a shell.
ImageBuilder empty() {
    constexpr uint16_t dos2DataSegment = 0x0060;
    const Strings strings = {"COMSPEC=A:\\COMMAND.COM", "PATH=A:\\"};
    ImageBuilder b;
    b.startChain(0x02C4, dos2DataSegment, lolOffset, lolNulDeviceOffsetDos2);
    uint16_t shellPsp = static_cast<uint16_t>(b.nextMcb() + 1);
    b.block(shellPsp, 0x0110);
    uint16_t master = b.block(shellPsp, 0x000A);
    b.environment(master, strings, std::nullopt);
    b.psp(shellPsp, master, "");
    for (const char* tail : {" /D:LPT1", " LPT1:=COM1:"}) {
        ImageBuilder::Loaded tsr = b.program({strings, std::nullopt, tail, 0, 0x0140});
        b.word(tsr.psp, pspParentOffset, shellPsp);
    }
    b.freeBlock(0x0020);
    b.lastProgram({strings, std::nullopt, "", 0, 0});
    return b;
}

// DOS 6 with DOS=HIGH,UMB and upper memory from C800h to EFFFh: MOUSE and DOSKEY loaded
// high with LH, SCRNCAP loaded low with its capture buffer taken from upper memory, and
// the running program at the top of conventional memory, below DOS's link block at 9FFFh.
ImageBuilder upper() {
    constexpr uint16_t upperStart = 0xC800;
    constexpr uint16_t upperEnd = 0xF000;
    constexpr uint32_t firstMegabyte = 0x100000;  // as a dump of the whole machine
    ImageBuilder b(firstMegabyte);
    uint16_t shell = dosAndShell(b, masterStrings);
    resident(b, shell, masterStrings, {"C:\\DOS\\SHARE.EXE", " /L:500", 0x0111});
    ImageBuilder::Loaded capture =
        resident(b, shell, masterStrings, {"C:\\UTILS\\SCRNCAP.COM", " /K:F12", 0x0090});
    b.freeBlock(0x0040);
    runningProgram(b, shell, masterStrings, ImageBuilder::upperLinkMcb);
    b.startUpperChain(upperStart);
    resident(b, shell, masterStrings, {"C:\\MOUSE\\MOUSE.COM", " /Y", 0x0430});
    b.block(capture.psp, 0x0100);
    resident(b, shell, masterStrings, {"C:\\DOS\\DOSKEY.COM", " /INSERT", 0x00FE});
    b.freeBlock(static_cast<uint16_t>(upperEnd - b.nextMcb() - 1));
    b.endChain();
    return b;
}

// A program wrote over the first memory control block.
ImageBuilder broken() {
    ImageBuilder b = loaded(3);
    b.byte(firstMcb, mcbSignatureOffset, 0x00);
    return b;
}

const std::vector<std::pair<std::string, std::function<ImageBuilder()>>> machines = {
    {"demo", demo},
    {"sixteen", [] { return loaded(15); }},
    {"crowded", [] { return loaded(19); }},
    {"empty", empty},
    {"broken", broken},
    {"upper", upper},
};

}  // namespace

bool buildMachine(const std::string& name, SimulatedPc& pc) {
    for (const auto& [machineName, build] : machines) {
        if (machineName == name) {
            build().install(pc);
            return true;
        }
    }
    return false;
}

std::vector<std::string> machineNames() {
    std::vector<std::string> names;
    for (const auto& machine : machines) names.push_back(machine.first);
    return names;
}
