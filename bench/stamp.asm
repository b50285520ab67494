; STAMP.COM - the timing robot of the screen benchmark (bench/dos_screen_times.py).
;
;   STAMP keys-file   installs it (resident) with the keys to type, one word each
;                     (scan code << 8 | character)
;   STAMP /F out-file writes the events it stamped into a file
;
; PIT channel 0 is put in mode 2 with the BIOS's own divisor (65536): the tick rate
; stays, and the count runs down once a tick, so the BIOS tick count and the latched
; count together give the time to a PIT period (0.84 us). Events stamped:
;   1 exec   INT 21h AX=4B00h, as DOS is asked to start a program
;   2 taken  INT 16h AH=00h/10h hands the program a key
;   3 idle   the first of THRESHOLD empty polls (AH=01h/11h) in a row, each within
;            GAP counts of the one before: the program waits for a key. Then the
;            next key of the file goes into the BIOS buffer.
; The robot gives its environment back, so no overview lists it.
        cpu     386
        org     100h

THRESHOLD       equ 50
GAP             equ 2386            ; 2 ms: a drawing step between two polls is longer
MAX_KEYS        equ 32
MAX_EVENTS      equ 64
EVENT_SIZE      equ 6               ; kind (word), time (dword, PIT counts)
MUX_ID          equ 0C8h

EVENT_EXEC      equ 1
EVENT_TAKEN     equ 2
EVENT_IDLE      equ 3

BIOS_DATA       equ 40h
TICK_COUNT      equ 6Ch
KEYBOARD_TAIL   equ 1Ch
KEYBOARD_START  equ 80h
KEYBOARD_END    equ 82h
PIT_COMMAND     equ 43h
PIT_CHANNEL0    equ 40h
PIT_MODE2       equ 34h             ; channel 0, low then high byte, mode 2, binary
PIC_COMMAND     equ 20h
PIC_READ_IRR    equ 0Ah
PSP_ENVIRONMENT equ 2Ch

start:  jmp     install

results:
        db      'STMP'
eventCount      dw 0
events:         times MAX_EVENTS * EVENT_SIZE db 0
RESULTS_SIZE    equ $ - results

old16           dd 0
old21           dd 0
old2F           dd 0
streak          dw 0
streakStart     dd 0
lastPoll        dd 0
keyIndex        dw 0
keyCount        dw 0
keys:           times MAX_KEYS dw 0

; EAX <- the time now in PIT counts: (ticks + 1) * 65536 - count, modulo 2^32.
; An interrupt of the tick that is due but not yet taken counts when the count has
; already wrapped (it is high). Interrupts off.
now:
        push    ds
        push    dx
        xor     al, al              ; latch channel 0
        out     PIT_COMMAND, al
        in      al, PIT_CHANNEL0
        mov     dl, al
        in      al, PIT_CHANNEL0
        mov     dh, al
        push    word BIOS_DATA
        pop     ds
        mov     eax, [TICK_COUNT]
        push    ax
        mov     al, PIC_READ_IRR
        out     PIC_COMMAND, al
        in      al, PIC_COMMAND
        test    al, 1
        pop     ax
        jz      .combine
        cmp     dx, 8000h
        jb      .combine
        inc     eax
.combine:
        inc     eax
        shl     eax, 16
        push    edx
        movzx   edx, dx
        sub     eax, edx
        pop     edx
        pop     dx
        pop     ds
        ret

; Log event kind BX at time EAX.
logEvent:
        push    di
        mov     di, [cs:eventCount]
        cmp     di, MAX_EVENTS
        jae     .full
        imul    di, di, EVENT_SIZE
        mov     [cs:events + di], bx
        mov     [cs:events + di + 2], eax
        inc     word [cs:eventCount]
.full:
        pop     di
        ret

; The next key of the file into the BIOS buffer, as the keyboard would put it.
stuffKey:
        push    ax
        push    bx
        push    ds
        mov     bx, [cs:keyIndex]
        cmp     bx, [cs:keyCount]
        jae     .none
        inc     word [cs:keyIndex]
        add     bx, bx
        mov     ax, [cs:keys + bx]
        push    word BIOS_DATA
        pop     ds
        mov     bx, [KEYBOARD_TAIL]
        mov     [bx], ax
        add     bx, 2
        cmp     bx, [KEYBOARD_END]
        jb      .store
        mov     bx, [KEYBOARD_START]
.store: mov     [KEYBOARD_TAIL], bx
.none:  pop     ds
        pop     bx
        pop     ax
        ret

; ---- INT 16h ----
int16:
        cmp     ah, 01h
        je      .check
        cmp     ah, 11h
        je      .check
        cmp     ah, 00h
        je      .read
        cmp     ah, 10h
        je      .read
        jmp     far [cs:old16]
.read:
        pushf
        call    far [cs:old16]
        push    eax
        push    bx
        cli
        call    now
        mov     bx, EVENT_TAKEN
        call    logEvent
        mov     word [cs:streak], 0
        pop     bx
        pop     eax
        iret
.check:
        pushf
        call    far [cs:old16]
        jz      .empty
        mov     word [cs:streak], 0
        sti
        retf    2                   ; ZF clear: a key is waiting
.empty:
        push    eax
        push    bx
        push    edx
        cli
        call    now
        mov     edx, eax
        sub     edx, [cs:lastPoll]
        mov     [cs:lastPoll], eax
        cmp     word [cs:streak], 0
        je      .first
        cmp     edx, GAP
        ja      .first
        inc     word [cs:streak]
        jmp     .counted
.first:
        mov     word [cs:streak], 1
        mov     [cs:streakStart], eax
.counted:
        cmp     word [cs:streak], THRESHOLD
        jne     .quiet
        mov     eax, [cs:streakStart]
        mov     bx, EVENT_IDLE
        call    logEvent
        call    stuffKey
        mov     word [cs:streak], 0
.quiet:
        pop     edx
        pop     bx
        pop     eax
        cmp     ax, ax              ; ZF set: no key (the one just stuffed comes next poll)
        sti
        retf    2

; ---- INT 21h: the start of a program ----
int21:
        cmp     ax, 4B00h
        jne     .chain
        push    eax
        push    bx
        pushf
        cli
        call    now
        mov     bx, EVENT_EXEC
        call    logEvent
        mov     word [cs:streak], 0
        popf
        pop     bx
        pop     eax
.chain: jmp     far [cs:old21]

; ---- INT 2Fh: AX=C800h gives AL=FFh and ES = the resident robot ----
int2F:
        cmp     ax, MUX_ID * 256
        jne     .chain
        mov     al, 0FFh
        push    cs
        pop     es
        iret
.chain: jmp     far [cs:old2F]

RESIDENT_END:

install:
        cld
        mov     si, 81h
        call    skipBlanks
        cmp     byte [si], '/'
        je      fetch
        call    terminateName
        mov     ax, 3D00h               ; the keys file
        mov     dx, si
        int     21h
        jc      failed
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, MAX_KEYS * 2
        mov     dx, keys
        int     21h
        jc      failed
        shr     ax, 1
        mov     [keyCount], ax
        mov     ah, 3Eh
        int     21h
        mov     es, [PSP_ENVIRONMENT]   ; the environment back to DOS, and none named
        mov     ah, 49h
        int     21h
        mov     word [PSP_ENVIRONMENT], 0
        cli
        mov     al, PIT_MODE2
        out     PIT_COMMAND, al
        xor     al, al
        out     PIT_CHANNEL0, al
        out     PIT_CHANNEL0, al
        sti
        mov     ax, 3516h
        int     21h
        mov     [old16], bx
        mov     [old16 + 2], es
        mov     ax, 3521h
        int     21h
        mov     [old21], bx
        mov     [old21 + 2], es
        mov     ax, 352Fh
        int     21h
        mov     [old2F], bx
        mov     [old2F + 2], es
        mov     ax, 2516h
        mov     dx, int16
        int     21h
        mov     ax, 2521h
        mov     dx, int21
        int     21h
        mov     ax, 252Fh
        mov     dx, int2F
        int     21h
        mov     dx, RESIDENT_END + 15
        shr     dx, 4
        mov     ax, 3100h
        int     21h

fetch:
        add     si, 2
        call    skipBlanks
        call    terminateName
        mov     [fileName], si
        mov     ax, MUX_ID * 256
        int     2Fh
        cmp     al, 0FFh
        jne     failed
        mov     [robotSegment], es
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, [fileName]
        int     21h
        jc      failed
        mov     bx, ax
        push    ds
        mov     ds, [robotSegment]
        mov     dx, results
        mov     cx, RESULTS_SIZE
        mov     ah, 40h
        int     21h
        pop     ds
        jc      failed
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h

failed:
        mov     ax, 4C01h
        int     21h

%include "command_tail.inc"

fileName        dw 0
robotSegment    dw 0
