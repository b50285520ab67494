#include "platform/host/qmp/held_signals.h"

namespace {

volatile sig_atomic_t caughtSignal = 0;

void noteSignal(int number) {
    if (caughtSignal == 0) caughtSignal = number;
}

}  // namespace

HeldSignals::HeldSignals() {
    caughtSignal = 0;
    sigset_t three;
    sigemptyset(&three);
    for (int n : numbers) sigaddset(&three, n);
    sigprocmask(SIG_BLOCK, &three, &oldMask_);
    held_ = oldMask_;
    open_ = oldMask_;
    for (int i = 0; i < count; ++i) {
        sigaddset(&held_, numbers[i]);
        sigdelset(&open_, numbers[i]);
        struct sigaction noted {};
        noted.sa_handler = noteSignal;
        sigemptyset(&noted.sa_mask);
        sigaction(numbers[i], &noted, &old_[i]);
        // A signal the caller ignores (nohup) stays ignored.
        if (old_[i].sa_handler == SIG_IGN) {
            sigaction(numbers[i], &old_[i], nullptr);
            sigaddset(&open_, numbers[i]);
        }
    }
}

HeldSignals::~HeldSignals() { release(); }

int HeldSignals::caught() const { return caughtSignal; }

void HeldSignals::release() {
    if (released_) return;
    released_ = true;
    for (int i = 0; i < count; ++i) sigaction(numbers[i], &old_[i], nullptr);
    int caughtNow = caughtSignal;
    if (caughtNow != 0) raise(caughtNow);  // pending while the mask holds it
    sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
}
