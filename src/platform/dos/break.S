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
    // The BIOS keyboard buffer: its head, tail, start and end words at 40:1Ah, 40:1Ch,
    // 40:80h and 40:82h hold offsets from segment 40h.
    .equ biosDataSegment, 0x40
    .equ keyboardHead, 0x1A
    .equ keyboardTail, 0x1C
    .equ keyboardStart, 0x80
    .equ keyboardEnd, 0x82
    .equ breakKey, 0                // what the BIOS stores for Ctrl+Break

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

// The BIOS's 0000h key for each break typed while no key was read (a five-second
// message) would be left to DOS, which then takes no key at its prompt: those
// entries are taken out of the buffer, every other key stays in its order. Then the
// old vector goes back, with interrupts off throughout, so no key or break comes between.
removeBreakHandler:
    push    %si
    push    %di
    push    %ds
    push    %es
    mov     oldBreakVector, %ecx
    xor     %ax, %ax
    mov     %ax, %fs
    mov     $biosDataSegment, %ax
    mov     %ax, %ds
    mov     %ax, %es
    pushf
    cli
    mov     keyboardHead, %si
    mov     %si, %di                // where the next kept key goes
1:  cmp     keyboardTail, %si
    je      3f
    lodsw
    cmp     keyboardEnd, %si
    jb      2f
    mov     keyboardStart, %si
2:  cmp     $breakKey, %ax
    je      1b                      // a break: dropped
    stosw
    cmp     keyboardEnd, %di
    jb      1b
    mov     keyboardStart, %di
    jmp     1b
3:  mov     %di, keyboardTail
    mov     %ecx, %fs:breakVector   // one write: no interrupt sees half a vector
    popf
    pop     %es
    pop     %ds
    pop     %di
    pop     %si
    retl

    .section .note.GNU-stack, "", @progbits
