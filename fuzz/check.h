#pragma once
// A failed property ends the fuzz run with a message libFuzzer keeps next to the input.
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void propertyFailed(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
    std::abort();
}

#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : propertyFailed(#condition, __FILE__, __LINE__))
