#pragma once
// What must hold after scanMemory on any image, checked against a fresh walk of the
// same memory: the block rows are the chain in order (upper memory linked as the
// simulated PC links it), the program table keeps its invariants, and a chain that is
// not listed really is one the walk cannot hold, for the reason given.
#include "scan/scan.h"

// end: what scanMemory returned. Aborts on the first property that fails.
void checkScanProperties(ChainEnd end);
