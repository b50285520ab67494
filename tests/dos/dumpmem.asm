; DUMPMEM.COM file - writes the first megabyte, 0000:0000 to FFFF:000F, to a file:
; conventional memory and the upper memory blocks, as a whole-machine dump holds them.
        cpu     8086
        org     100h

CHUNK           equ 8000h           ; bytes per write
CHUNK_PARAS     equ CHUNK / 16
END_SEGMENT     equ 0                ; the chunk segment wraps to 0 after F800h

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
        mov     ah, 3Ch             ; create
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
        cmp     bp, END_SEGMENT
        jne     .chunk
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h
failed: mov     ax, 4C01h
        int     21h
