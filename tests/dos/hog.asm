; HOG.COM kilobytes - a resident program that takes all of the memory DOS gave
; it except the given number of kilobytes, which it leaves as one free block
; right behind itself: the next program started gets no more than that.
        cpu     8086
        org     100h

BLOCK_TOP       equ 02h             ; PSP: first segment past the program's block
TAIL            equ 81h
PARAS_PER_KB    equ 64
MIN_KEEP        equ 11h             ; the PSP and this code

        mov     si, TAIL
        call    readNumber          ; kilobytes asked for
        mov     cl, 6               ; kilobytes to paragraphs
        shl     bx, cl
        inc     bx                  ; the free block's own MCB
        mov     dx, [BLOCK_TOP]
        mov     ax, cs
        sub     dx, ax              ; paragraphs in our block
        sub     dx, bx
        jb      .failed
        cmp     dx, MIN_KEEP
        jb      .failed
        mov     ax, 3100h           ; INT 21h AH=31h: stay resident with DX paragraphs
        int     21h
.failed:
        mov     ax, 4C01h
        int     21h

%include "command_tail.inc"
