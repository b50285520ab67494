#pragma once
// Everything the program knows about one image, gathered once for --list and --json:
// where the list of lists came from, the blocks of the chain, the programs with their
// environments and command tails, and a chain error or refusal as data.
//
// Texts are kept as the raw bytes read from memory; the printers render them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/image/image_file.h"
#include "platform/host/qmp/qmp_snapshot.h"
#include "platform/host/report/first_megabyte.h"
#include "scan/program_path.h"

class SimulatedPc;

// Where the image and its list of lists came from.
struct ImageSource {
    std::string machine;              // a built-in machine, or empty
    std::optional<std::string> file;  // --image FILE ("-" for standard input)
    const ImageLoad* load = nullptr;  // what loading the file found, when a file
    const QmpSnapshot* qmp = nullptr; // --qmp: how the snapshot was taken (load is set too)
    bool lolGiven = false;            // --lol
};

struct BlockReport {
    uint16_t mcb = 0;
    uint8_t signature = 0;
    uint16_t owner = 0;
    int32_t sizeBytes = 0;
    uint16_t environment = 0;
    std::string mcbName;  // the 8 bytes at MCB+08h (DOS 4 and later: the owner's name)
    std::string name;     // as the scan named the block
};

struct ProgramReport {
    std::optional<char> letter;  // A..P; none past the 16th
    uint16_t psp = 0;
    uint16_t environment = 0;
    int32_t sizeBytes = 0;
    std::string name;
    std::vector<std::string> environmentStrings;  // as the detail screen walks them, all of them
    std::string commandTail;                      // from 81h up to 00h or 0Dh (at most to FFh)
    std::vector<uint8_t> hooks;                   // the vectors that point into its blocks
};

// A PSP that owns memory but is not on the overview, and why.
struct LeftOutReport {
    uint16_t psp = 0;
    uint16_t environment = 0;  // the word at PSP 2Ch
    int32_t sizeBytes = 0;     // all its blocks
    PathVerdict reason = PathVerdict::noPath;
    uint16_t environmentOwner = 0;       // owner word of the environment's MCB
    uint16_t environmentParagraphs = 0;  // size word of the environment's MCB
    std::string mcbName;                 // the 8 bytes at MCB+08h of its own block
    // The environment lies in upper memory that a physical dump does not hold as DOS saw
    // it (ImageLoad::upperMemoryUnmapped): what the dump has there says nothing.
    bool environmentNotInDump = false;
    std::vector<uint8_t> hooks;          // the vectors that point into its blocks
};

struct ChainError {
    std::string kind;    // "first-block-signature", "no-last-block" or "too-long"
    std::string reason;  // one sentence, as --list prints it after "slingerpotvast: "
};

struct ImageReport {
    SegmentOffset listOfLists{};
    std::string listOfListsFrom;  // "given", "built-in machine", "searched"
    const ImageLoad* load = nullptr;
    uint32_t imageBytes = 0;
    uint16_t firstMcb = 0;
    std::vector<BlockReport> blocks;
    std::vector<ProgramReport> programs;
    std::vector<LeftOutReport> leftOut;  // in chain order of each PSP's first block
    std::optional<ChainError> chainError;
    // "too-many-programs" (more than 16 programs, or a chain too long to hold) or "no-programs"
    std::optional<std::string> refusal;
    // Devices, vectors and free memory, read beside the scan (also after a chain error).
    FirstMegabyte firstMegabyte;
};

constexpr size_t lettersOffered = 16;  // A..P, as the overview

// Runs the scan on pc (the current PC, virtual clock) and reads what the screens read.
ImageReport gatherReport(SimulatedPc& pc, const ImageSource& source);

// "0116:0026, found through the NUL device header at 0116:0048 (DOS 3.1 and later
// layout); 1 other candidate leads to a sound chain: 0200:0026" and the like.
std::string describeListOfLists(const ImageReport& report);
// The other candidates whose chain reaches its last block (the chosen one left out).
std::vector<size_t> otherSoundCandidates(const ImageLoad& load);

// "no-path", "no-environment", "environment-not-its-own", "environment-size",
// "environment-not-in-dump".
std::string leftOutCode(const LeftOutReport& left);
// Why, in words: "no environment (the word at PSP 2Ch is 0)" and the like.
std::string leftOutReason(const LeftOutReport& left);
// The MCB name field as DOS 4 and later write it: the bytes up to its first 00h when all
// of them are printable, else empty (what other DOSes leave there is stale).
std::string mcbNameText(const std::string& field);
// The name of the program at psp as the report gives it: a listed program's path, else
// the MCB name field of a program left out; nullopt for no program of the report.
std::optional<std::string> nameOfProgram(const ImageReport& report, uint16_t psp);

std::string hex4(uint16_t value);
std::string segmentOffsetText(SegmentOffset address);
// The NUL header in the candidate's own segment (0116:0048 for a list at 0116:0026).
std::string nulHeaderText(const ListOfListsCandidate& c);
