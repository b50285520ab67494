; UMBSTATE.COM - exits with DOS's upper-memory link state as its exit code (INT 21h
; AX=5802h): 0 unlinked, 1 linked, 255 when DOS cannot tell (before DOS 5).
        cpu     8086
        org     100h

        mov     ax, 5802h
        stc                         ; a DOS without the function leaves the carry set
        int     21h
        jnc     .done
        mov     al, 0FFh
.done:  mov     ah, 4Ch
        int     21h
