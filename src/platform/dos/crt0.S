// Entry of SLINGER.COM. The first instructions must run on any 8086: the program
// refuses politely on a processor older than a 386 instead of crashing on the
// first 32-bit instruction.
    .code16
    .equ pspBlockTop, 0x02          // PSP: first segment past the program's block
    .section .text.entry, "ax"
    .globl _start
_start:
    // 8086/80186: flag bits 12-15 cannot be cleared.
    pushf
    pop     %bx
    mov     %bx, %ax
    and     $0x0FFF, %ax
    push    %ax
    popf
    pushf
    pop     %ax
    and     $0xF000, %ax
    cmp     $0xF000, %ax
    je      tooOld
    // 80286 in real mode: flag bits 12-14 cannot be set.
    mov     %bx, %ax
    or      $0x7000, %ax
    push    %ax
    popf
    pushf
    pop     %ax
    push    %bx
    popf
    test    $0x7000, %ax
    jnz     is386
tooOld:
    mov     $tooOldMessage, %dx
    jmp     refuse
tooLittle:
    mov     $tooLittleMessage, %dx
refuse:
    mov     $0x09, %ah              // INT 21h AH=09h: print the one line
    int     $0x21
    mov     $0x4C01, %ax            // INT 21h AH=4Ch, exit code 1: the run did not happen
    int     $0x21

is386:
    cld
    // The block DOS gave us must hold code, data, .bss and the stack before
    // any of them is touched: past its end lie other blocks' MCBs.
    mov     %ds:pspBlockTop, %ax
    mov     %cs, %bx
    sub     %bx, %ax
    jb      tooLittle
    cmp     $__program_paragraphs, %ax
    jb      tooLittle
    movl    $__stack_top, %esp      // high word zero: the C code addresses through %esp
    xorl    %ebp, %ebp
    // Clear .bss a word at a time (ES = DS = CS in a .COM program; the linker
    // script aligns both ends to a word).
    mov     $__bss_start, %di
    mov     $__bss_words, %cx
    xor     %ax, %ax
    rep stosw
    // INT 21h AH=4Ah: give back to DOS all memory beyond the stack, so the
    // program's own block shows what it really occupies.
    mov     $0x4A00, %ax
    mov     $__program_paragraphs, %bx
    int     $0x21
    jc      tooLittle
    // Breaks never end the run behind the closing steps' back (break.S).
    // INT 21h AX=2523h: DOS puts this vector back from the PSP at the end.
    mov     $0x2523, %ax
    mov     $breakIgnored, %dx
    int     $0x21
    calll   installBreakHandler
    // Static constructors.
    mov     $__init_array_start, %si
1:  cmp     $__init_array_end, %si
    jae     2f
    push    %si
    calll   *(%si)
    pop     %si
    add     $4, %si
    jmp     1b
2:  calll   main
    mov     $0x4C00, %ax            // INT 21h AH=4Ch, should main ever return
    int     $0x21

    .section .rodata.tooOld, "a"
tooOldMessage:
    .ascii  "Dit programma heeft een 386 of nieuwer nodig.\r\n$"
tooLittleMessage:
    .ascii  "Te weinig geheugen vrij voor dit programma.\r\n$"

    .section .note.GNU-stack, "", @progbits
