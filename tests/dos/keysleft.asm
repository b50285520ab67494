; KEYSLEFT.COM PROGRAM - runs PROGRAM (a full path, no arguments) and then counts,
; without reading any, the keys it left in the BIOS keyboard buffer for DOS: how many
; in all at 40:F0h and how many of them are 0000h (what the BIOS stores for Ctrl+Break)
; at 40:F1h, the BIOS's inter-application area. Ends with the program's return code,
; 255 if it did not run.
        cpu     8086
        org     100h

TAIL            equ 81h
BIOS_DATA       equ 40h
KEYBOARD_HEAD   equ 1Ah
KEYBOARD_TAIL   equ 1Ch
KEYBOARD_START  equ 80h
KEYBOARD_END    equ 82h
KEYS_LEFT       equ 0F0h
BREAKS_LEFT     equ 0F1h

        mov     sp, stack_top
        mov     bx, (stack_top - $$ + 100h + 15) / 16
        mov     ah, 4Ah             ; keep only this program's memory for the child
        int     21h
        jc      failed
        mov     si, TAIL
.skip:  lodsb
        cmp     al, ' '
        je      .skip
        cmp     al, 0Dh
        je      failed
        lea     dx, [si - 1]
.name:  lodsb
        cmp     al, ' '
        je      .named
        cmp     al, 0Dh
        jne     .name
.named: mov     byte [si - 1], 0

        mov     [parameters + 4], cs
        mov     [parameters + 8], cs
        mov     [parameters + 12], cs
        push    cs
        pop     es
        mov     bx, parameters
        mov     ax, 4B00h
        int     21h
        cli                         ; DOS 2 kept no registers over EXEC
        mov     ax, cs
        mov     ss, ax
        mov     sp, stack_top
        mov     ds, ax
        mov     bl, 0FFh
        jc      .count
        mov     ah, 4Dh
        int     21h
        mov     bl, al
.count: mov     ax, BIOS_DATA
        mov     ds, ax
        xor     cx, cx              ; CL: keys, CH: breaks
        mov     si, [KEYBOARD_HEAD]
.next:  cmp     si, [KEYBOARD_TAIL]
        je      .counted
        inc     cl
        cmp     word [si], 0
        jne     .advance
        inc     ch
.advance:
        add     si, 2
        cmp     si, [KEYBOARD_END]
        jb      .next
        mov     si, [KEYBOARD_START]
        jmp     .next
.counted:
        mov     [KEYS_LEFT], cl
        mov     [BREAKS_LEFT], ch
        sti
        mov     al, bl
        mov     ah, 4Ch
        int     21h

failed: mov     ax, 4CFFh
        int     21h

empty_tail:     db      0, 0Dh
parameters:     dw      0                   ; the environment: a copy of this one
                dw      empty_tail, 0
                dw      5Ch, 0, 6Ch, 0      ; this PSP's FCBs
                times 256 db 0
stack_top:
