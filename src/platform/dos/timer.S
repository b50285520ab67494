// The tone queue's half that runs in the timer interrupt (INT 08h, IRQ 0).
// Each tick: count down the tone that sounds; when it ends, switch the speaker
// gate off and start the next queued tone, if any; then chain to the old vector.
// DS is whatever the interrupted code had: all data goes through %cs.
    .code16

    .equ pitCommand, 0x43
    .equ pitChannel2, 0x42
    .equ channel2SquareWave, 0xB6   // channel 2, low then high byte, mode 3
    .equ speakerPort, 0x61
    .equ speakerBits, 0x03          // bit 0 gate to channel 2, bit 1 speaker data
    .equ queueMask, 1               // 2 entries of 4 bytes (divisor, ticks): one tone waits

    .section .data.toneQueue, "aw"
    .globl toneQueue, toneHead, toneTail, toneTicksLeft, oldTimerVector
    .balign 4
toneQueue:      .fill queueMask + 1, 4, 0
oldTimerVector: .long 0
toneHead:       .byte 0
toneTail:       .byte 0
toneTicksLeft:  .byte 0

    .section .text.timerTick, "ax"
    .globl timerTick
timerTick:
    push    %ax
    push    %bx
    cmpb    $0, %cs:toneTicksLeft
    je      startQueued
    decb    %cs:toneTicksLeft
    jnz     chain
    in      $speakerPort, %al
    and     $~speakerBits, %al
    out     %al, $speakerPort
startQueued:
    mov     %cs:toneHead, %bl
    cmp     %cs:toneTail, %bl
    je      chain
    xor     %bh, %bh
    shl     $2, %bx
    mov     $channel2SquareWave, %al
    out     %al, $pitCommand
    mov     %cs:toneQueue(%bx), %ax
    out     %al, $pitChannel2
    mov     %ah, %al
    out     %al, $pitChannel2
    mov     %cs:toneQueue+2(%bx), %al
    mov     %al, %cs:toneTicksLeft
    incb    %cs:toneHead
    andb    $queueMask, %cs:toneHead
    in      $speakerPort, %al
    or      $speakerBits, %al
    out     %al, $speakerPort
chain:
    pop     %bx
    pop     %ax
    ljmp    *%cs:oldTimerVector

// Called from C with interrupts off (calll, so retl): the timer vector of the
// interrupt table, 0000:0020h, is changed directly, not through DOS.
    .equ timerVector, 0x08 * 4
    .section .text.timerVector, "ax"
    .globl installTimerHandler, removeTimerHandler
installTimerHandler:
    xor     %ax, %ax
    mov     %ax, %fs
    mov     %fs:timerVector, %ax
    mov     %ax, oldTimerVector
    mov     %fs:timerVector + 2, %ax
    mov     %ax, oldTimerVector + 2
    movw    $timerTick, %fs:timerVector
    mov     %cs, %fs:timerVector + 2
    retl
removeTimerHandler:
    xor     %ax, %ax
    mov     %ax, %fs
    mov     oldTimerVector, %ax
    mov     %ax, %fs:timerVector
    mov     oldTimerVector + 2, %ax
    mov     %ax, %fs:timerVector + 2
    retl

    .section .note.GNU-stack, "", @progbits
