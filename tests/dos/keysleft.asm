; KEYSLEFT.COM PROGRAM - runs PROGRAM (a full path, no arguments) and then counts,
; without reading any, the keys it left in the BIOS keyboard buffer for DOS: how many
; in all at 40:F0h and how many of them are 0000h (what the BIOS stores for Ctrl+Break)
; at 40:F1h, the BIOS's inter-application area. Ends with the program's return code,
; 255 if it did not run.
        cpu     8086
        org     100h
%include "run_program.inc"

BIOS_DATA       equ 40h
KEYBOARD_HEAD   equ 1Ah
KEYBOARD_TAIL   equ 1Ch
KEYBOARD_START  equ 80h
KEYBOARD_END    equ 82h
KEYS_LEFT       equ 0F0h
BREAKS_LEFT     equ 0F1h

        KEEP_OWN_MEMORY
        mov     si, TAIL
        PROGRAM_FROM_TAIL
        EXEC_PROGRAM stack_top      ; interrupts stay off while the keys are counted
        mov     ds, ax
        RETURN_CODE_TO_BL
        mov     ax, BIOS_DATA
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

%include "command_tail.inc"

        EXEC_PARAMETERS
program:        dw      0
                times 256 db 0
stack_top:
