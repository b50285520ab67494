; FREEENV.COM - a resident program that gives its environment block back to DOS just
; before it stays, but leaves the segment at PSP 2Ch as it was, as some real TSRs do:
; the next program's environment copy may then land in that hole.
        cpu     8086
        org     100h

PSP_ENVIRONMENT equ 2Ch
KEEP_PARAGRAPHS equ 11h             ; the PSP and one paragraph more

        mov     es, [PSP_ENVIRONMENT]
        mov     ah, 49h             ; INT 21h AH=49h: free the block at ES
        int     21h
        mov     dx, KEEP_PARAGRAPHS
        mov     ax, 3100h           ; terminate and stay resident
        int     21h
