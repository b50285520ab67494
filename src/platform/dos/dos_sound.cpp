// The tone queue's half that runs in the program: entries are added with
// interrupts off; the timer handler (timer.S) plays them. The handler is put
// into the interrupt table with the first tone and taken out at the end.
#include "console/pc.h"

namespace {

constexpr uint8_t queueMask = 1;  // as in timer.S
constexpr uint8_t speakerPort = 0x61;
constexpr uint8_t speakerBits = 0x03;

struct QueuedTone {
    uint16_t divisor;
    uint16_t ticks;
};

}  // namespace

// Shared with the timer handler in timer.S.
extern "C" {
extern volatile QueuedTone toneQueue[queueMask + 1];
extern volatile uint8_t toneHead;
extern volatile uint8_t toneTail;
extern volatile uint8_t toneTicksLeft;
void installTimerHandler();  // with interrupts off
void removeTimerHandler();
}

namespace {

bool handlerInstalled = false;

inline void interruptsOff() { asm volatile("cli" ::: "memory"); }
inline void interruptsOn() { asm volatile("sti" ::: "memory"); }

void speakerOff() {
    uint8_t bits;
    asm volatile("inb %1, %0" : "=a"(bits) : "N"(speakerPort));
    bits &= static_cast<uint8_t>(~speakerBits);
    asm volatile("outb %0, %1" : : "a"(bits), "N"(speakerPort));
}

}  // namespace

namespace pc {

void queueTone(uint16_t divisor, uint8_t ticks) {
    interruptsOff();
    uint8_t next = (toneTail + 1) & queueMask;
    if (next != toneHead) {
        toneQueue[toneTail].divisor = divisor;
        toneQueue[toneTail].ticks = ticks;
        toneTail = next;
        if (!handlerInstalled) {
            installTimerHandler();
            handlerInstalled = true;
        }
    }
    interruptsOn();
}

// Read with interrupts off: the handler moves a tone from the queue to the
// speaker between any two reads.
bool tonesPending() {
    interruptsOff();
    bool pending = toneTicksLeft != 0 || toneHead != toneTail;
    interruptsOn();
    return pending;
}

void restoreSound() {
    interruptsOff();
    if (handlerInstalled) {
        removeTimerHandler();
        handlerInstalled = false;
    }
    toneHead = toneTail;
    toneTicksLeft = 0;
    speakerOff();
    interruptsOn();
}

}  // namespace pc
