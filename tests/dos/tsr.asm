; TSR.COM - a resident program for the DOSBox tests: it stays in memory with
; its PSP, its environment and its command tail, and hooks nothing.
        cpu     8086
        org     100h

KEEP_PARAGRAPHS equ 11h             ; the PSP and one paragraph more

        mov     dx, KEEP_PARAGRAPHS
        mov     ax, 3100h           ; INT 21h AH=31h: terminate and stay resident
        int     21h
