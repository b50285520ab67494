; UPPER.COM - a resident program for the FreeDOS tests whose memory lies both
; low and high: besides its low environment and PSP it asks DOS for a block in
; upper memory (UMB link on, high-first strategy), puts link and strategy back
; as it found them and stays resident. Exit code 1, not resident, when DOS has
; no upper block to give.
        cpu     8086
        org     100h

KEEP_PARAGRAPHS equ 11h             ; the PSP and one paragraph more
UPPER_PARAGRAPHS equ 20h
HIGH_FIRST      equ 80h             ; strategy: upper memory first, then low
UPPER_SEGMENT   equ 0A000h

        mov     ax, 5800h           ; allocation strategy
        int     21h
        mov     [strategy], ax
        mov     ax, 5802h           ; UMB link state
        int     21h
        mov     [link], al
        mov     ax, 5803h
        mov     bx, 1
        int     21h
        mov     ax, 5801h
        mov     bx, HIGH_FIRST
        int     21h
        mov     ah, 48h
        mov     bx, UPPER_PARAGRAPHS
        int     21h
        mov     [block], ax
        sbb     ax, ax              ; FFFFh when the allocation failed
        mov     [failed], al
        mov     ax, 5801h
        mov     bx, [strategy]
        int     21h
        mov     ax, 5803h
        xor     bh, bh
        mov     bl, [link]
        int     21h
        cmp     byte [failed], 0
        jne     .refuse
        cmp     word [block], UPPER_SEGMENT
        jb      .refuse
        mov     dx, KEEP_PARAGRAPHS
        mov     ax, 3100h           ; terminate and stay resident
        int     21h
.refuse:
        mov     ax, 4C01h
        int     21h

strategy        dw 0
block           dw 0
link            db 0
failed          db 0
