#pragma once
// The signals that end a run from outside (SIGINT, SIGTERM, SIGHUP), held for as long as
// a QMP session lasts. They are blocked, and let through only inside a wait
// (waitMask, for ppoll): outside the stopped window a caught signal cuts the wait
// short; inside it they stay pending until the guest runs again. release() puts the old
// actions back and then ends the program by the signal caught, as it would have ended.
#include <signal.h>

class HeldSignals {
public:
    HeldSignals();
    ~HeldSignals();  // release() if not done
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

    // True from just before the guest is stopped until it runs again.
    void holdInWaits(bool hold) { holding_ = hold; }
    const sigset_t* waitMask() const { return holding_ ? &held_ : &open_; }
    // The first signal caught in a wait, or 0.
    int caught() const;
    // Old actions and mask back; a signal caught or still pending then takes its old
    // action (for the three, by default: the program ends).
    void release();

private:
    static constexpr int count = 3;
    static constexpr int numbers[count] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction old_[count] {};
    sigset_t oldMask_{};
    sigset_t held_{};  // the old mask with the three blocked
    sigset_t open_{};  // the old mask with the three let through
    bool holding_ = false;
    bool released_ = false;
};
