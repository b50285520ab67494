// The tone queue's half that runs in the program: entries are added with
// interrupts off; the timer handler (timer.S) plays them. The handler is put
// into the interrupt table with the first tone and taken out at the end.
#include "console/pc.h"
#include "platform/dos/far.h"

namespace {

constexpr uint8_t queueMask = 7;  // as in timer.S
constexpr uint16_t timerVectorOffset = 0x08 * 4;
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
extern volatile uint16_t oldTimerVector[2];
void timerTick();
}

namespace {

bool handlerInstalled = false;

inline void interruptsOff() { asm volatile("cli" ::: "memory"); }
inline void interruptsOn() { asm volatile("sti" ::: "memory"); }

// Written with interrupts off: the table is changed directly, not through DOS.
void installHandler() {
    oldTimerVector[0] = dos::farWord(dos::interruptTableSegment, timerVectorOffset);
    oldTimerVector[1] = dos::farWord(dos::interruptTableSegment, timerVectorOffset + 2);
    dos::farWriteWord(dos::interruptTableSegment, timerVectorOffset,
                      static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&timerTick)));
    dos::farWriteWord(dos::interruptTableSegment, timerVectorOffset + 2, dos::ownSegment());
    handlerInstalled = true;
}

void speakerOff() {
    uint8_t bits;
    asm volatile("inb %1, %0" : "=a"(bits) : "N"(speakerPort));
    bits &= static_cast<uint8_t>(~speakerBits);
    asm volatile("outb %0, %1" : : "a"(bits), "N"(speakerPort));
}

}  // namespace

namespace pc {

bool queueTone(uint16_t divisor, uint8_t ticks) {
    interruptsOff();
    uint8_t next = (toneTail + 1) & queueMask;
    bool room = next != toneHead;
    if (room) {
        toneQueue[toneTail].divisor = divisor;
        toneQueue[toneTail].ticks = ticks;
        toneTail = next;
        if (!handlerInstalled) installHandler();
    }
    interruptsOn();
    return room;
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
        dos::farWriteWord(dos::interruptTableSegment, timerVectorOffset, oldTimerVector[0]);
        dos::farWriteWord(dos::interruptTableSegment, timerVectorOffset + 2, oldTimerVector[1]);
        handlerInstalled = false;
    }
    toneHead = toneTail;
    toneTicksLeft = 0;
    speakerOff();
    interruptsOn();
}

}  // namespace pc
