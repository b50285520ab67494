#pragma once
// Small memory images that each hold one danger for a program that reads other programs'
// memory. Every machine has DOS's block, a shell and one sound program, C:\OK.COM, in
// front of its danger; dangers that need room lie outside the chain, where a stale
// pointer can send the scan. Shared by the hostile-image tests and the fuzz seeds.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/pc/image_builder.h"
#include "platform/host/pc/simulated_pc.h"

namespace hostile {

constexpr uint16_t firstMcb = 0x0100;
constexpr uint16_t strayArea = 0x7000;  // above every chain here: stale pointers land here

inline ImageBuilder::Loaded soundStart(ImageBuilder& b) {
    b.startChain(firstMcb);
    b.dosBlock(0x0040);
    b.program({{"COMSPEC=C:\\COMMAND.COM"}, std::nullopt, "", 0, 0x0100});
    return b.program({{"PATH=C:\\"}, "C:\\OK.COM", " /OK", 0, 0x0020});
}

inline void finish(ImageBuilder& b, SimulatedPc& pc) {
    b.freeBlock(0x0010);
    b.endChain();
    b.install(pc);
}

// A program whose PSP names an environment outside the chain, at strayArea.
inline uint16_t programWithStrayEnvironment(ImageBuilder& b, const std::string& tail = "") {
    ImageBuilder::Loaded p = b.program({{"A=1"}, "C:\\STRAY.COM", tail, 0, 0x0020});
    b.word(p.psp, 0x2C, strayArea);
    return p.psp;
}

// The last MCB's size word leads back to the first MCB: the chain never ends.
inline void loopingChain(SimulatedPc& pc) {
    ImageBuilder b;
    soundStart(b);
    uint16_t here = b.nextMcb();
    b.mcb(here, 'M', ImageBuilder::dosOwner, static_cast<uint16_t>(firstMcb - here - 1));
    b.install(pc);
}

enum class Ending { lastBlock, loop };

// blocks MCBs in all, the last a 'Z' block; or, for Ending::loop, blocks 'M' blocks and then
// one whose size leads back to the first MCB.
inline void chainOfBlocks(SimulatedPc& pc, int blocks, Ending ending = Ending::lastBlock) {
    ImageBuilder b;
    soundStart(b);  // 5 blocks
    for (int i = 5; i < blocks; ++i) b.freeBlock(0x0001);
    if (ending == Ending::lastBlock) {
        b.endChain();
    } else {
        uint16_t here = b.nextMcb();
        b.mcb(here, 'M', ImageBuilder::dosOwner, static_cast<uint16_t>(firstMcb - here - 1));
    }
    b.install(pc);
}

// C:\HUGE.COM's environment MCB gives FFFFh paragraphs.
inline void environmentSizeFFFF(SimulatedPc& pc) {
    ImageBuilder b;
    soundStart(b);
    programWithStrayEnvironment(b);
    b.mcb(strayArea - 1, 'M', 0x0008, 0xFFFF);
    b.environment(strayArea, {"A=1"}, std::string("C:\\HUGE.COM"));
    finish(b, pc);
}

// An environment of 7FFh paragraphs that runs to the end of the 640 KB image, its strings
// one 01h, C:\LONG.COM and one string of 'x' that fills the block up to the 00h 00h, the
// count word and the path in its last 17 bytes.
inline void environmentToEndOfMemory(SimulatedPc& pc) {
    constexpr uint16_t top = 0x9800;
    ImageBuilder b;
    soundStart(b);
    ImageBuilder::Loaded p = b.program({{"A=1"}, "C:\\STRAY.COM", "", 0, 0x0020});
    b.word(p.psp, 0x2C, top);
    b.mcb(top - 1, 'M', p.psp, 0x07FF);
    b.fill(top, 0, 0x8000, 'x');
    b.bytes(top, 0, std::string("\x01\0C:\\LONG.COM\0", 14));
    // The strings end and the path follows in the block's last bytes, as DOS puts them.
    const std::string end("\0\0\x01\0C:\\LONG.COM\0", 17);
    b.bytes(top, static_cast<uint16_t>(0x7FF0 - end.size()), end);
    finish(b, pc);
}

// A PSP outside the chain whose whole segment from 81h on holds neither 0Dh nor 00h.
inline void tailWithoutCarriageReturn(SimulatedPc& pc) {
    constexpr uint16_t stray = 0x8000;
    ImageBuilder b;
    soundStart(b);
    uint16_t environment = b.block(stray, 0x0004);
    b.environment(environment, {}, std::string("C:\\TAIL.COM"));
    b.block(stray, 0x0010);
    b.psp(stray, environment, "");
    b.fill(stray, 0x81, 0x10000 - 0x81, 'p');
    finish(b, pc);
}

// Behind the count word, 64 KB of the environment's segment without a NUL: the only 00h
// bytes of the segment are the strings' end and the count word's own.
inline void pathWithoutNul(SimulatedPc& pc) {
    ImageBuilder b;
    soundStart(b);
    uint16_t psp = programWithStrayEnvironment(b);
    b.mcb(strayArea - 1, 'M', psp, 0x0010);
    b.fill(strayArea, 0, 0x10000, 'q');
    b.bytes(strayArea, 0, std::string("\0\0\x01\0", 4));
    finish(b, pc);
}

// The count word in the environment's last two bytes, the next MCB right behind it where
// a path would be.
inline void countWordAtBlockEnd(SimulatedPc& pc) {
    ImageBuilder b;
    soundStart(b);
    uint16_t psp = programWithStrayEnvironment(b);
    b.mcb(strayArea - 1, 'M', psp, 0x0001);
    b.bytes(strayArea, 0, std::string("ABCDEFGHIJKL\0\0\x01\0", 16));
    b.mcb(strayArea + 1, 'M', ImageBuilder::dosOwner, 0x0010);
    finish(b, pc);
}

// A path without 00h up to its environment block's end, the next MCB right behind it.
inline void pathToBlockEnd(SimulatedPc& pc) {
    ImageBuilder b;
    soundStart(b);
    uint16_t psp = programWithStrayEnvironment(b);
    b.mcb(strayArea - 1, 'M', psp, 0x0002);
    b.bytes(strayArea, 0, std::string("A=1\0\0\x01\0C:\\ABCDEFGHIJKLMNOPQRSTUV", 32));
    b.mcb(strayArea + 2, 'M', ImageBuilder::dosOwner, 0x0010);
    finish(b, pc);
}

// A block owned by segment FFFFh: its PSP, environment word and tail lie above 1 MB.
// With the whole address space in the image they are there; a 640 KB image reads FFh.
inline void pspAtFFFF(SimulatedPc& pc, bool wholeAddressSpace) {
    ImageBuilder b;
    soundStart(b);
    b.block(0xFFFF, 0x0010);
    b.block(0xFFFF, 0x0010);
    if (wholeAddressSpace) {
        b.mcb(strayArea - 1, 'M', 0xFFFF, 0x0002);
        b.environment(strayArea, {"HMA=1"}, std::string("C:\\HIGH.COM"));
        b.psp(0xFFFF, strayArea, " /HMA");
        b.fill(0xFFFF, 0xFFF0, 0x10, 0x00);  // the image reaches FFFF:FFFF
    }
    finish(b, pc);
}

// The list of lists at the end of a 640 KB image; the word before it, which names the
// first MCB, lies inside the image, across its end, or wholly past it.
inline void listOfListsAtEnd(SimulatedPc& pc, uint16_t lolSegment, uint16_t lolOffset) {
    ImageBuilder b;
    soundStart(b);
    b.freeBlock(0x0010);
    b.endChain();
    b.listOfLists(0x9FFF, 0x0010, firstMcb);  // the word in the image's last two bytes
    b.install(pc);
    pc.setListOfLists(lolSegment, lolOffset);
}

struct Image {
    const char* name;
    std::function<void(SimulatedPc&)> install;
};

// Every image above, for the fuzz seeds.
inline std::vector<Image> allImages() {
    return {
        {"looping-chain", loopingChain},
        {"hundred-blocks", [](SimulatedPc& pc) { chainOfBlocks(pc, 100); }},
        {"hundred-and-one-blocks", [](SimulatedPc& pc) { chainOfBlocks(pc, 101); }},
        {"environment-size-ffff", environmentSizeFFFF},
        {"environment-to-end-of-memory", environmentToEndOfMemory},
        {"tail-without-cr", tailWithoutCarriageReturn},
        {"path-without-nul", pathWithoutNul},
        {"count-word-at-block-end", countWordAtBlockEnd},
        {"path-to-block-end", pathToBlockEnd},
        {"psp-at-ffff", [](SimulatedPc& pc) { pspAtFFFF(pc, true); }},
        {"psp-at-ffff-640k", [](SimulatedPc& pc) { pspAtFFFF(pc, false); }},
        {"lol-at-end", [](SimulatedPc& pc) { listOfListsAtEnd(pc, 0x9FFF, 0x0010); }},
        {"lol-across-end", [](SimulatedPc& pc) { listOfListsAtEnd(pc, 0x9FFF, 0x0011); }},
        {"lol-past-end", [](SimulatedPc& pc) { listOfListsAtEnd(pc, 0xA000, 0x0000); }},
        {"lol-word-wraps", [](SimulatedPc& pc) { listOfListsAtEnd(pc, 0xFFFF, 0x0001); }},
    };
}

}  // namespace hostile
