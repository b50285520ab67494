; STATE.COM file - writes the machine state a run must leave as it found:
; the vectors of INT 08h, 09h, 16h and 1Ch, the video mode, the cursor shape,
; the rows - 1 and the character height of the text mode (EGA and later), and
; the vector of INT 1Bh (Ctrl+Break).
        cpu     8086
        org     100h

        cld
        mov     si, 81h
.skip:  lodsb
        cmp     al, ' '
        je      .skip
        dec     si
        mov     dx, si
.name:  lodsb
        cmp     al, ' '
        ja      .name
        mov     byte [si - 1], 0
        push    dx
        push    ds
        pop     es
        mov     di, record
        xor     ax, ax
        mov     ds, ax
        mov     si, 08h * 4
        movsw
        movsw
        mov     si, 09h * 4
        movsw
        movsw
        mov     si, 16h * 4
        movsw
        movsw
        mov     si, 1Ch * 4
        movsw
        movsw
        mov     ax, 40h
        mov     ds, ax
        mov     al, [49h]           ; video mode
        stosb
        mov     ax, [60h]           ; cursor shape
        stosw
        mov     ax, [84h]           ; rows - 1, character height
        stosw
        xor     ax, ax
        mov     ds, ax
        mov     si, 1Bh * 4
        movsw
        movsw
        push    es
        pop     ds
        pop     dx
        mov     ah, 3Ch
        xor     cx, cx
        int     21h
        jc      failed
        mov     bx, ax
        mov     dx, record
        mov     cx, RECORD_SIZE
        mov     ah, 40h
        int     21h
        jc      failed
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h
failed: mov     ax, 4C01h
        int     21h

record: times 16 db 0
        db      0
        dw      0
        dw      0
        dd      0
RECORD_SIZE equ $ - record
