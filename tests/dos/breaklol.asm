; BREAKLOL.COM [/R] - points DOS's first-MCB word (list of lists - 2) at FFFFh,
; a paragraph that holds no memory control block, so a program that follows the
; chain from there meets a broken chain. The old word is kept at 40:F0h (the
; BIOS's inter-application area); /R puts it back. DOSBox allocates memory from
; its own copy of the first segment, so loading programs keeps working meanwhile.
        cpu     8086
        org     100h

SAVE_SEGMENT    equ 40h
SAVE_OFFSET     equ 0F0h
NO_CHAIN        equ 0FFFFh

        mov     ah, 52h             ; INT 21h AH=52h: ES:BX = list of lists
        int     21h
        mov     ax, SAVE_SEGMENT
        mov     ds, ax
        mov     si, 81h
.scan:  cmp     byte [cs:si], 0Dh
        je      .break
        cmp     byte [cs:si], '/'
        je      .restore
        inc     si
        jmp     .scan
.break: mov     ax, [es:bx - 2]
        mov     [SAVE_OFFSET], ax
        mov     word [es:bx - 2], NO_CHAIN
        jmp     .done
.restore:
        mov     ax, [SAVE_OFFSET]
        mov     [es:bx - 2], ax
.done:  mov     ax, 4C00h
        int     21h
