; LOWRUN.COM KILOBYTES PROGRAM - runs PROGRAM (a full path, no arguments) with only
; KILOBYTES of memory free for it: the largest free block is taken but for that much,
; and given back when PROGRAM ends. Unlike a resident hog, the shell gets all its
; memory back for its own transient part afterwards (MS-DOS and DR-DOS shells reload
; it into free memory). Ends with the program's return code, 255 if it did not run.
        cpu     8086
        org     100h
%include "run_program.inc"

PARAS_PER_KB    equ 64
ALL_MEMORY      equ 0FFFFh          ; more than DOS has: the answer is the largest block

        KEEP_OWN_MEMORY
        mov     si, TAIL
        call    readNumber          ; kilobytes asked for
        mov     cl, 6               ; kilobytes to paragraphs, and the free block's MCB
        shl     bx, cl
        inc     bx
        mov     [keep], bx
        dec     si
        PROGRAM_FROM_TAIL

        mov     bx, ALL_MEMORY      ; INT 21h AH=48h: fails, BX = the largest block
        mov     ah, 48h
        int     21h
        sub     bx, [keep]
        jbe     failed
        mov     ah, 48h
        int     21h
        jc      failed
        mov     [hog], ax

        EXEC_PROGRAM stack_top
        sti
        mov     ds, ax
        RETURN_CODE_TO_BL
        mov     es, [hog]
        mov     ah, 49h
        int     21h
        mov     al, bl
        mov     ah, 4Ch
        int     21h

failed: mov     ax, 4CFFh
        int     21h

%include "command_tail.inc"

        EXEC_PARAMETERS
program:        dw      0
keep:           dw      0
hog:            dw      0
                times 256 db 0
stack_top:
