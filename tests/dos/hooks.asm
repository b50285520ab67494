; HOOKS.COM - a resident program that hooks INT 1Ch (the timer tick) and INT 2Fh
; (the multiplex interrupt), as TSRs do, so a report of the vectors has a program to
; name: both handlers only pass the call on to the vector they found.
        cpu     8086
        org     100h

        jmp     install

; The resident part: the handlers and the vectors they chain to.
tick:
        jmp     far [cs:oldTick]
multiplex:
        jmp     far [cs:oldMultiplex]
oldTick         dd 0
oldMultiplex    dd 0
residentEnd:

KEEP_PARAGRAPHS equ (residentEnd - $$ + 100h + 15) / 16   ; the PSP and the handlers

install:
        mov     ax, 351Ch           ; INT 21h AH=35h: get vector 1Ch into ES:BX
        int     21h
        mov     [oldTick], bx
        mov     [oldTick + 2], es
        mov     ax, 352Fh
        int     21h
        mov     [oldMultiplex], bx
        mov     [oldMultiplex + 2], es
        mov     dx, tick            ; INT 21h AH=25h: set vector AL to DS:DX
        mov     ax, 251Ch
        int     21h
        mov     dx, multiplex
        mov     ax, 252Fh
        int     21h
        mov     dx, KEEP_PARAGRAPHS
        mov     ax, 3100h           ; terminate and stay resident
        int     21h
