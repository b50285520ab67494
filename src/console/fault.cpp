#include "console/fault.h"

namespace {
bool policyInForce = false;
int16_t faults = 0;
}  // namespace

void installFaultPolicy() {
    policyInForce = true;
    faults = 0;
}

// The trap only counts: the faulty call returns without effect and the run goes on,
// so a fault that repeats cannot hold the program in a loop of its own.
void raiseFault() {
    if (policyInForce && faults < 32767) ++faults;
}

int16_t faultCount() { return faults; }
