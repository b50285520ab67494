#pragma once
// Storage of block names: the three fixed names, then the copied program paths.
//
// Only path names take pool space, and blocks of an owner already named reuse that
// name, so every pooled name belongs to a distinct owner that becomes a program row.
// The pool holds pooledPaths paths of up to maxPathLength bytes: enough for every run
// that goes on to the overview. Should more owners have paths (a run that is refused as
// too many programs), later names are cut short when the pool is full; a cut path is
// still upper case, so it never reads "shell" and the program count does not change. What
// lists every program (the host's reports) reads each path again with copyProgramPath.
#include <cstdint>
#include "scan/tables.h"

constexpr uint16_t maxPathLength = 128;  // a path copy stops here when no 00h came first
constexpr uint16_t pooledPaths = 16;     // the most programs a run goes on with
constexpr uint16_t pathPoolBytes = maxPathLength * pooledPaths;

extern const NameRef freeBlockName;  // "MCB Vrij"
extern const NameRef dosName;        // "DOS"
extern const NameRef shellName;      // "shell"

// Empties the pool and writes the fixed names; runs before any name is read.
void resetNamePool();
// Where the next name goes, and in room how many bytes it may take: maxPathLength, fewer
// when the pool is nearly full.
char* nameSpace(uint16_t& room);
// The length bytes (at most room) just written at nameSpace, kept as a name.
NameRef keepName(uint16_t length);

// The bytes of a name: name.length of them from here.
const char* nameBytes(NameRef name);
// Names compared byte for byte.
bool sameName(NameRef a, NameRef b);
