#include "platform/host/cli/batch_screens.h"

#include "shell/program.h"

void BatchScreens::print(SimulatedPc& pc, const char* why) {
    out_ << "--- screen " << ++screen_ << " (" << why << ")\n" << pc.screenText();
    if (attributes_) out_ << pc.attributeText();
}

void BatchScreens::keyboardIdle(SimulatedPc& pc) {
    if (pc.emptyPollsInARow() < SimulatedPc::idlePollsBeforeKey) return;
    print(pc, "key");
    if (next_ == keys_.size()) throw ProgramExit{0};
    pc.pushKey(keys_[next_++]);
}

void BatchScreens::delayBegins(SimulatedPc& pc) { print(pc, "delay"); }

void BatchScreens::programEnds(SimulatedPc& pc, int) { print(pc, "exit"); }

int runScreens(SimulatedPc& pc, std::ostream& out, std::vector<uint16_t> keys, bool attributes) {
    BatchScreens screens(out, std::move(keys), attributes);
    pc.setFrontend(&screens);
    int status = 0;
    try {
        runProgram();
    } catch (const ProgramExit& exit) {
        status = exit.code;
    }
    pc.setFrontend(nullptr);
    out.flush();
    return status;
}
