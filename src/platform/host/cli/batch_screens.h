#pragma once
// --screens: run without a terminal, offer the listed keys one by one whenever the program
// waits for a key, and print the screen at every wait, every delay and the end.
#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/host/pc/simulated_pc.h"

class BatchScreens : public Frontend {
public:
    BatchScreens(std::ostream& out, std::vector<uint16_t> keys, bool attributes)
        : out_(out), keys_(std::move(keys)), attributes_(attributes) {}

    void keyboardIdle(SimulatedPc& pc) override;
    void delayBegins(SimulatedPc& pc) override;
    void programEnds(SimulatedPc& pc, int code) override;

private:
    void print(SimulatedPc& pc, const char* why);

    std::ostream& out_;
    std::vector<uint16_t> keys_;
    size_t next_ = 0;
    bool attributes_;
    int screen_ = 0;
};

// Runs the program on pc with a BatchScreens front end; returns the exit status.
int runScreens(SimulatedPc& pc, std::ostream& out, std::vector<uint16_t> keys, bool attributes);
