; VIDSET.COM 8 | 14 | H - puts the display in the state a user or an earlier
; program may have left it in:
;   8    the ROM's 8x8 font: 50 lines on a VGA, 43 on an EGA (INT 10h AX=1112h)
;   14   the 8x14 font: 28 lines on a VGA (AX=1111h)
;   H    the cursor hidden (INT 10h AH=01h with bit 5 of the start line set)
        cpu     8086
        org     100h

TAIL            equ 81h
HIDDEN_BIT      equ 20h

        mov     si, TAIL
.skip:  lodsb
        cmp     al, ' '
        je      .skip
        cmp     al, 'H'
        je      .hide
        cmp     al, 'h'
        je      .hide
        mov     bx, 1112h           ; "8"
        cmp     al, '8'
        je      .font
        mov     bx, 1111h           ; "14"
        cmp     al, '1'
        jne     .failed
.font:  mov     ax, bx
        xor     bl, bl              ; font block 0
        int     10h
        jmp     .done
.hide:  mov     ah, 03h             ; CX = the cursor shape in force
        xor     bh, bh
        int     10h
        or      ch, HIDDEN_BIT
        mov     ah, 01h
        int     10h
.done:  mov     ax, 4C00h
        int     21h
.failed:
        mov     ax, 4C01h
        int     21h
