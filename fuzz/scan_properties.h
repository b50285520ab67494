#pragma once
// What must hold after scanMemory on any image, checked against a fresh walk of the
// same memory: the block rows are the chain in order, the program table keeps its
// invariants, and a refused chain really is one the walk cannot hold.

// scanned: what scanMemory returned. Aborts on the first property that fails.
void checkScanProperties(bool scanned);
