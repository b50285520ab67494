; DUMPMEM.COM file [/M] - writes conventional memory, 0000:0000 to 9FFF:000F, to a file;
; with /M the whole first megabyte, to FFFF:000F, upper memory blocks included.
        cpu     8086
        org     100h

CHUNK           equ 8000h           ; bytes per write
CHUNK_PARAS     equ CHUNK / 16
END_SEGMENT     equ 0A000h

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
        cmp     al, ' '
        jne     .open
.option:
        lodsb
        cmp     al, ' '
        je      .option
        cmp     al, '/'
        jne     .open
        mov     word [end_segment], 0   ; the chunk segment wraps to 0 after F800h
.open:  mov     ah, 3Ch             ; create
        xor     cx, cx
        int     21h
        jc      failed
        mov     bx, ax
        xor     bp, bp              ; segment of the next chunk
.chunk: push    ds
        mov     ds, bp
        xor     dx, dx
        mov     cx, CHUNK
        mov     ah, 40h
        int     21h
        pop     ds
        jc      failed
        cmp     ax, CHUNK
        jne     failed
        add     bp, CHUNK_PARAS
        cmp     bp, [end_segment]
        jne     .chunk
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h
failed: mov     ax, 4C01h
        int     21h

end_segment     dw END_SEGMENT
