; LOWRUN.COM KILOBYTES PROGRAM - runs PROGRAM (a full path, no arguments) with only
; KILOBYTES of memory free for it: the largest free block is taken but for that much,
; and given back when PROGRAM ends. Unlike a resident hog, the shell gets all its
; memory back for its own transient part afterwards (MS-DOS and DR-DOS shells reload
; it into free memory). Ends with the program's return code, 255 if it did not run.
        cpu     8086
        org     100h

TAIL            equ 81h
PARAS_PER_KB    equ 64
ALL_MEMORY      equ 0FFFFh          ; more than DOS has: the answer is the largest block

        mov     sp, stack_top
        mov     bx, (stack_top - $$ + 100h + 15) / 16
        mov     ah, 4Ah             ; keep only this program's memory
        int     21h
        jc      failed
        mov     si, TAIL
        xor     bx, bx              ; kilobytes asked for
.digit: lodsb
        cmp     al, ' '
        je      .digit
        sub     al, '0'
        jb      .parsed
        cmp     al, 9
        ja      .parsed
        xor     ah, ah
        xchg    ax, bx
        mov     cx, 10
        mul     cx
        add     bx, ax
        jmp     .digit
.parsed:
        mov     cl, 6               ; kilobytes to paragraphs, and the free block's MCB
        shl     bx, cl
        inc     bx
        mov     [keep], bx
        dec     si
.skip:  lodsb
        cmp     al, ' '
        je      .skip
        cmp     al, 0Dh
        je      failed
        lea     dx, [si - 1]
.name:  lodsb
        cmp     al, ' '
        je      .named
        cmp     al, 0Dh
        jne     .name
.named: mov     byte [si - 1], 0
        mov     [program], dx

        mov     bx, ALL_MEMORY      ; INT 21h AH=48h: fails, BX = the largest block
        mov     ah, 48h
        int     21h
        sub     bx, [keep]
        jbe     failed
        mov     ah, 48h
        int     21h
        jc      failed
        mov     [hog], ax

        mov     [parameters + 4], cs
        mov     [parameters + 8], cs
        mov     [parameters + 12], cs
        push    cs
        pop     es
        mov     bx, parameters
        mov     dx, [program]
        mov     ax, 4B00h
        int     21h
        cli                         ; DOS 2 kept no registers over EXEC
        mov     ax, cs
        mov     ss, ax
        mov     sp, stack_top
        sti
        mov     ds, ax
        mov     bl, 0FFh
        jc      .free
        mov     ah, 4Dh
        int     21h
        mov     bl, al
.free:  mov     es, [hog]
        mov     ah, 49h
        int     21h
        mov     al, bl
        mov     ah, 4Ch
        int     21h

failed: mov     ax, 4CFFh
        int     21h

empty_tail:     db      0, 0Dh
parameters:     dw      0                   ; the environment: a copy of this one
                dw      empty_tail, 0
                dw      5Ch, 0, 6Ch, 0      ; this PSP's FCBs
program:        dw      0
keep:           dw      0
hog:            dw      0
                times 256 db 0
stack_top:
