; UMBLINK.COM - the upper-memory link of DOS 5 and later (INT 21h AX=5802h/5803h):
;   UMBLINK      exit code = the link state: 0 unlinked, 1 linked, 255 when DOS cannot tell
;   UMBLINK 1    link the upper memory blocks into the chain (UMBLINK 0: unlink);
;                exit code 0, or 255 when DOS refuses
        cpu     8086
        org     100h

        mov     si, 81h
.skip:  lodsb
        cmp     al, ' '
        je      .skip
        cmp     al, '0'
        je      .set
        cmp     al, '1'
        je      .set
        mov     ax, 5802h
        stc
        int     21h
        jc      .failed
        jmp     .done
.set:   sub     al, '0'
        xor     bh, bh
        mov     bl, al
        mov     ax, 5803h
        stc
        int     21h
        jc      .failed
        xor     al, al
.done:  mov     ah, 4Ch
        int     21h
.failed:
        mov     ax, 4CFFh
        int     21h
