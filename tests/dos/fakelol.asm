; FAKELOL.COM PROGRAM - runs PROGRAM (a full path, no arguments) with INT 21h AH=52h
; answered from a copy of DOS's list of lists whose first-MCB word is FFFFh, a
; paragraph that holds no memory control block: the program meets a broken chain,
; while DOS's own word, which the FreeDOS kernel allocates from, stays whole.
; The cursor position the program left (the BIOS's word at 40:50h, page 0) is kept at
; 40:F0h, the BIOS's inter-application area, before the shell writes anything.
; Nothing stays resident; ends with the program's return code, 255 if it did not run.
        cpu     8086
        org     100h

TAIL            equ 81h
COPY_BEFORE     equ 2               ; the first-MCB word before ES:BX
COPY_BYTES      equ 80h             ; past the first upper-memory MCB word at +66h
NO_CHAIN        equ 0FFFFh
BIOS_DATA       equ 40h
CURSOR          equ 50h
KEPT_CURSOR     equ 0F0h

        mov     sp, stack_top
        mov     bx, (stack_top - $$ + 100h + 15) / 16
        mov     ah, 4Ah             ; keep only this program's memory for the child
        int     21h
        jc      failed
        mov     si, TAIL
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

        mov     [parameters + 4], cs
        mov     [parameters + 8], cs
        mov     [parameters + 12], cs
        mov     [saved_sp], sp
        push    cs
        pop     es
        mov     bx, parameters
        mov     dx, [program]
        mov     ax, 4B00h
        int     21h
        cli                         ; DOS 2 kept no registers over EXEC
        mov     ax, cs
        mov     ss, ax
        mov     sp, [cs:saved_sp]
        sti
        mov     ax, BIOS_DATA
        mov     ds, ax
        mov     ax, [CURSOR]
        mov     [KEPT_CURSOR], ax
        mov     ax, cs
        mov     ds, ax
        mov     bl, 0FFh
        jc      .unhook
        mov     ah, 4Dh
        int     21h
        mov     bl, al
.unhook:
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

empty_tail:     db      0, 0Dh
parameters:     dw      0                   ; the environment: a copy of this one
                dw      empty_tail, 0
                dw      5Ch, 0, 6Ch, 0      ; this PSP's FCBs
old21:          dd      0
saved_sp:       dw      0
program:        dw      0
lol_copy:       times COPY_BYTES db 0
                times 256 db 0
stack_top:
