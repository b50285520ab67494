#pragma once
// Layouts of the DOS structures read: list of lists, MCB, PSP, environment.
#include <cstdint>

constexpr uint16_t firstMcbBeforeListOffset = 2;  // word at ES:(BX-2)

constexpr uint16_t mcbSignatureOffset = 0;
constexpr uint16_t mcbOwnerOffset = 1;
constexpr uint16_t mcbSizeOffset = 3;
constexpr uint8_t moreBlocksSignature = 0x4D;  // 'M'
constexpr uint8_t lastBlockSignature = 0x5A;   // 'Z'
constexpr uint16_t freeOwner = 0;

constexpr uint16_t PSP_SIGNATURE = 0x20CD;  // CD 20h: INT 20h
constexpr uint16_t pspSignatureOffset = 0x00;
constexpr uint16_t pspEnvironmentOffset = 0x2C;
constexpr uint16_t pspCommandTailOffset = 0x81;

constexpr uint8_t pathMarkerLow = 0x01;  // count word 0001h before the program path
constexpr uint8_t pathMarkerHigh = 0x00;
constexpr uint8_t carriageReturn = 0x0D;

constexpr int32_t paragraphBytes = 16;
