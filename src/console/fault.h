#pragma once
// The one fault trap of the run. A call given a value outside its range reports
// here and then returns without effect; the trap shows nothing and never ends the run.
#include <cstdint>

void installFaultPolicy();
void raiseFault();
int16_t faultCount();  // faults seen since the policy was installed (for tests)
