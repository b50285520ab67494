; FAKELOL.COM PROGRAM - runs PROGRAM (a full path, no arguments) with INT 21h AH=52h
; answered from a copy of DOS's list of lists whose first-MCB word is FFFFh, a
; paragraph that holds no memory control block: the program meets a broken chain,
; while DOS's own word, which the FreeDOS kernel allocates from, stays whole.
; The cursor position the program left (the BIOS's word at 40:50h, page 0) is kept at
; 40:F0h, the BIOS's inter-application area, before the shell writes anything.
; Nothing stays resident; ends with the program's return code, 255 if it did not run.
        cpu     8086
        org     100h
%include "run_program.inc"

COPY_BEFORE     equ 2               ; the first-MCB word before ES:BX
COPY_BYTES      equ 80h             ; past the first upper-memory MCB word at +66h
NO_CHAIN        equ 0FFFFh
BIOS_DATA       equ 40h
CURSOR          equ 50h
KEPT_CURSOR     equ 0F0h

        KEEP_OWN_MEMORY
        mov     si, TAIL
        PROGRAM_FROM_TAIL

        mov     ah, 52h
        int     21h
        push    ds
        push    es
        pop     ds
        lea     si, [bx - COPY_BEFORE]
        push    cs
        pop     es
        mov     di, lol_copy
        mov     cx, COPY_BYTES
        cld
        rep     movsb
        pop     ds
        mov     word [lol_copy], NO_CHAIN

        mov     ax, 3521h
        int     21h
        mov     [old21], bx
        mov     [old21 + 2], es
        mov     ax, 2521h
        mov     dx, handler
        int     21h

        mov     [saved_sp], sp
        EXEC_PROGRAM [cs:saved_sp]
        sti
        mov     ax, BIOS_DATA
        mov     ds, ax
        mov     ax, [CURSOR]
        mov     [KEPT_CURSOR], ax
        mov     ax, cs
        mov     ds, ax
        RETURN_CODE_TO_BL
        lds     dx, [old21]
        mov     ax, 2521h
        int     21h
        mov     al, bl
        mov     ah, 4Ch
        int     21h

failed: mov     ax, 4CFFh
        int     21h

handler:
        cmp     ah, 52h
        je      .copy
        jmp     far [cs:old21]
.copy:  push    cs
        pop     es
        mov     bx, lol_copy + COPY_BEFORE
        iret

%include "command_tail.inc"

        EXEC_PARAMETERS
old21:          dd      0
saved_sp:       dw      0
program:        dw      0
lol_copy:       times COPY_BYTES db 0
                times 256 db 0
stack_top:
