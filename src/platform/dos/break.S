// Ctrl+Break for the length of the run. On Ctrl+Break the BIOS sets bit 7 of 40:71h
// and calls INT 1Bh; DOS, seeing either, ends the program at its next DOS call behind
// the closing steps' back and echoes ^C over the screen. Ours takes the break back:
// the BIOS still puts key 0000h into the buffer, so the program sees it as a key.
// Ctrl+C found by DOS itself goes to INT 23h, which crt0 points here too (DOS puts
// 23h back from the PSP at the end).
    .code16

    .equ breakVector, 0x1B * 4
    .equ biosBreakFlag, 0x471       // 0000:0471h = 40:71h, bit 7 set by Ctrl+Break
    .equ breakBit, 0x80

    .section .data.oldBreakVector, "aw"
    .balign 2
oldBreakVector: .long 0

    .section .text.breakVector, "ax"
    .globl breakIgnored, installBreakHandler, removeBreakHandler
breakIgnored:
    push    %ds
    push    %ax
    xor     %ax, %ax
    mov     %ax, %ds
    andb    $~breakBit, biosBreakFlag
    pop     %ax
    pop     %ds
    iret

// Called from C (calll, so retl); the interrupt table is changed with interrupts off.
installBreakHandler:
    xor     %ax, %ax
    mov     %ax, %fs
    cli
    mov     %fs:breakVector, %eax
    mov     %eax, oldBreakVector
    movw    $breakIgnored, %fs:breakVector
    mov     %cs, %fs:breakVector + 2
    sti
    retl
removeBreakHandler:
    xor     %ax, %ax
    mov     %ax, %fs
    mov     oldBreakVector, %eax
    mov     %eax, %fs:breakVector   // one write: no interrupt sees half a vector
    retl

    .section .note.GNU-stack, "", @progbits
