; FLOOR.COM - the floor of the screen benchmark: the least a screen can cost. It waits
; for a key as SLINGER.COM does (INT 16h AH=01h, then AH=00h), fills the 2,000 cells of
; the colour text page with one rep stosw, and waits again; STAMP.COM times the fill
; exactly as it times a screen. A second key ends it.
        cpu     8086
        org     100h

COLOUR_PAGE     equ 0B800h
PAGE_CELLS      equ 2000
BLANK_CELL      equ 0720h

        cld
        call    waitKey
        mov     ax, COLOUR_PAGE
        mov     es, ax
        xor     di, di
        mov     cx, PAGE_CELLS
        mov     ax, BLANK_CELL
        rep stosw
        call    waitKey
        mov     ax, 4C00h
        int     21h

waitKey:
        mov     ah, 01h
        int     16h
        jz      waitKey
        xor     ah, ah
        int     16h
        ret
