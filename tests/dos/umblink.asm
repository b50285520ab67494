; UMBLINK.COM - turns DOS's UMB link on (INT 21h AX=5803h, BX=1) and exits, so
; that the prompt has the upper chain linked, as some users' set-ups leave it.
        cpu     8086
        org     100h

        mov     ax, 5803h
        mov     bx, 1
        int     21h
        mov     ax, 4C00h
        int     21h
