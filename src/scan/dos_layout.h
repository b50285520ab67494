#pragma once
// Layouts of the DOS structures this program and its host read or build, one group per
// structure. Offsets are bytes from the structure's start; words are little-endian.
#include <cstdint>

constexpr int32_t paragraphBytes = 16;

// --- List of lists (INT 21h AH=52h: ES:BX points into it) ---
constexpr uint16_t firstMcbBeforeListOffset = 2;  // word at ES:(BX-2): segment of the first MCB
constexpr uint16_t lolFirstUpperMcbOffset = 0x66;  // DOS 5+: first upper-memory MCB
constexpr uint16_t noUpperMemory = 0xFFFF;         // ... when there is none
// Where DOS keeps the NUL device header inside the list, by version.
constexpr uint16_t lolNulDeviceOffset = 0x22;      // DOS 3.1 and later
constexpr uint16_t lolNulDeviceOffsetDos30 = 0x28;
constexpr uint16_t lolNulDeviceOffsetDos2 = 0x17;

// --- NUL device header (the first device driver, inside the list of lists) ---
constexpr uint16_t nulNextDriverOffset = 0x00;  // far pointer, FFFF:FFFF at the list's end
constexpr uint16_t nulAttributeOffset = 0x04;
constexpr uint16_t nulNameOffset = 0x0A;
constexpr uint16_t characterDeviceBit = 0x8000;
constexpr uint16_t nulAttribute = 0x8004;  // character device, NUL
constexpr char nulName[] = "NUL     ";    // 8 bytes, blank-padded
constexpr uint16_t nulNameLength = sizeof nulName - 1;

// --- Memory control block (the paragraph before each block) ---
constexpr uint16_t mcbSignatureOffset = 0;
constexpr uint16_t mcbOwnerOffset = 1;
constexpr uint16_t mcbSizeOffset = 3;   // paragraphs, not counting the MCB itself
constexpr uint16_t mcbNameOffset = 8;   // DOS 4+: the owner's file name, 8 bytes, 00h-padded
constexpr uint16_t mcbNameLength = 8;
constexpr uint8_t moreBlocksSignature = 0x4D;  // 'M'
constexpr uint8_t lastBlockSignature = 0x5A;   // 'Z'
constexpr uint16_t freeOwner = 0;
constexpr uint16_t dosOwner = 0x0008;  // DOS's own blocks

// --- PSP (the first 256 bytes of a program's main block) ---
constexpr uint16_t PSP_SIGNATURE = 0x20CD;  // CD 20h: INT 20h
constexpr uint16_t pspSignatureOffset = 0x00;
constexpr uint16_t pspTopOfMemoryOffset = 0x02;  // first segment beyond the program's memory
constexpr uint16_t pspParentOffset = 0x16;       // PSP of the program that started it
constexpr uint16_t pspEnvironmentOffset = 0x2C;  // 0: no environment
constexpr uint16_t pspTailCountOffset = 0x80;    // bytes in the tail, 0Dh not counted
constexpr uint16_t pspCommandTailOffset = 0x81;
constexpr uint16_t pspLastTailOffset = 0xFF;     // the tail area ends with the PSP
constexpr uint8_t carriageReturn = 0x0D;         // ends the command tail

// --- Environment block ---
// NAME=value strings, each ended by 00h, then one more 00h; DOS 3+ then puts the count
// word 0001h and the program's path, ended by 00h.
constexpr uint16_t environmentEndLength = 2;  // 00h 00h: the last string's 00h and one more
constexpr uint16_t pathCountWord = 0x0001;     // strings that follow the count: the path alone
constexpr uint16_t pathCountLength = 2;
constexpr uint8_t pathMarkerLow = 0x01;        // the count word's bytes, as DOS stores them
constexpr uint8_t pathMarkerHigh = 0x00;
constexpr uint16_t pathMarkerLength = pathCountLength;

// --- Device headers beyond NUL, as the list of lists points at them (the host's
// list-of-lists search checks them) ---
constexpr uint16_t lolClockDeviceOffset = 0x08;  // far pointer to the active CLOCK$ header
constexpr uint16_t lolConDeviceOffset = 0x0C;    // far pointer to the active CON header
constexpr uint16_t lastDriverOffset = 0xFFFF;    // the next-driver offset of the chain's last header
constexpr uint16_t standardInputBit = 0x0001;    // character device attribute bits
constexpr uint16_t standardOutputBit = 0x0002;
constexpr uint16_t clockDeviceBit = 0x0008;
constexpr char conName[] = "CON     ";
constexpr char clockName[] = "CLOCK$  ";
// Every header has the NUL header's layout; after the attribute word come the entry
// offsets of the strategy and interrupt routines, then the name (a character device) or,
// in the name's first byte, the count of units (a block device).
constexpr uint16_t deviceStrategyOffset = 0x06;
constexpr uint16_t deviceInterruptOffset = 0x08;
constexpr uint16_t deviceUnitsOffset = 0x0A;
constexpr uint16_t deviceHeaderBytes = 0x12;
