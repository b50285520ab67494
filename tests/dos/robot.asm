; ROBOT.COM - the keyboard robot of the DOSBox tests.
;
;   ROBOT script-file   installs the robot (resident) with a script of steps
;   ROBOT /F out-file   snapshots the screen as it is, then fetches everything
;                       the resident robot recorded into a file
;
; The robot hooks INT 16h and counts the program's polls that find no key. When
; the program has polled an empty keyboard THRESHOLD times in a row it is idle
; (a flush loop never gets that far), and the robot performs the next step:
; stuff a key into the BIOS buffer or snapshot the text page with cursor and mode.
; A blocking read with an empty buffer runs the next step at once. Steps of the
; clock kind fire instead when the program polls the BIOS tick count (INT 1Ah)
; THRESHOLD times in a row, that is while it waits. The INT 08h hook logs every
; stretch of ticks with the speaker on; the keyboard and clock hooks latch PIT
; channel 2 meanwhile, so the highest count seen gives the tone's divisor.
; Everything recorded is handed over through INT 2Fh (AX=C700h).
;
; Script file: words in pairs (type, value):
;   1 key     value = scan code << 8 | character
;   2 snap    snapshot when the program idles on the keyboard
;   3 clock   snapshot when the program waits on the clock
;   4 ahead   stuff the key at install (type-ahead); only at the script's start
;   5 first   stuff the key at the program's first keyboard call
;   6 key-now as key, but also while a tone sounds
;   7 tone    wait until value tones have been logged and the speaker is quiet
;   8 repeat  a held key: type = 8 | count << 8, value = the key. The timer
;             interrupt stuffs it count times, one every two ticks, straight into
;             the BIOS buffer as the keyboard would (a full buffer loses it), then
;             two ticks later the value of the next step (the key pressed after
;             the held one is let go). The ticks at which that key went in and
;             at which the program took it are recorded.
; Steps of the keyboard kind other than key-now wait until the speaker is quiet,
; so a tone is sampled while the program polls, and each key meets a quiet loop.

        cpu     386
        org     100h

THRESHOLD       equ 50
MAX_STEPS       equ 64
MAX_TONES       equ 16
MAX_SNAPS       equ 8
SNAP_SIZE       equ 4006            ; mode, 0, cursor position, cursor shape, 2000 cells
TONE_SIZE       equ 8               ; start tick (dword), ticks (word), highest count (word)
MUX_ID          equ 0C7h

STEP_END        equ 0
STEP_KEY        equ 1
STEP_SNAP       equ 2
STEP_CLOCK      equ 3
STEP_AHEAD      equ 4
STEP_FIRSTPOLL  equ 5
STEP_KEYNOW     equ 6
STEP_TONE       equ 7
STEP_REPEAT     equ 8
REPEAT_TICKS    equ 2               ; typematic: one key every two ticks
KEYBOARD_HEAD   equ 1Ah
KEYBOARD_TAIL   equ 1Ch
KEYBOARD_START  equ 80h
KEYBOARD_END    equ 82h

BIOS_DATA       equ 40h
VIDEO_MODE      equ 49h
CURSOR_POS      equ 50h
CURSOR_SHAPE    equ 60h
SPEAKER_PORT    equ 61h
PIT_COMMAND     equ 43h
PIT_CHANNEL2    equ 42h
LATCH_CHANNEL2  equ 80h
ZERO_FLAG       equ 40h

start:  jmp     install

; ---- what is handed over: header, tone log, snapshots ----
results:
        db      'RBOT'
snapCount       dw 0
toneCount       dw 0
stepIndex       dw 0
keyCalls        dw 0                ; INT 16h calls seen (diagnostic)
ticks           dd 0
tones:          times MAX_TONES * TONE_SIZE db 0
releaseTick     dd 0                ; the key after a held one went into the buffer
releaseReadTick dd 0                ; and the program took it (0: never)
RESULTS_FIXED   equ $ - results

; ---- resident state ----
old08           dd 0
old16           dd 0
old1A           dd 0
old2F           dd 0
idleKeyPolls    dw 0
idleClockPolls  dw 0
currentTone     dw 0                ; offset of the tone being logged, 0 = none
speakerWasOn    db 0
repeatKey       dw 0
repeatsLeft     dw 0
releaseKey      dw 0
repeating       db 0                ; 1 while the held key and its release are due
repeatCountdown db 0
watchingRelease db 0
steps:          times MAX_STEPS * 4 db 0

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
.check:
        inc     word [cs:keyCalls]
        call    firstPollSteps
        pushf
        call    far [cs:old16]
        jnz     .hasKey
        push    ax
        mov     word [cs:idleClockPolls], 0
        call    sampleTone
        call    mayStep
        jc      .noStep
        inc     word [cs:idleKeyPolls]
        cmp     word [cs:idleKeyPolls], THRESHOLD
        jb      .noStep
        mov     word [cs:idleKeyPolls], 0
        call    keyboardStep
.noStep:
        pop     ax
        push    bp
        mov     bp, sp
        or      word [bp + 6], ZERO_FLAG
        pop     bp
        iret
.hasKey:
        mov     word [cs:idleKeyPolls], 0
        push    bp
        mov     bp, sp
        and     word [bp + 6], ~ZERO_FLAG
        pop     bp
        iret
.read:
        inc     word [cs:keyCalls]
        call    firstPollSteps
        push    ax
        sti
.wait:
        mov     ah, 01h
        pushf
        call    far [cs:old16]
        jnz     .ready
        call    keyboardStep
        jnc     .wait
.ready:
        call    noteRelease
        pop     ax
        mov     word [cs:idleKeyPolls], 0
        jmp     far [cs:old16]

; The key at the head of the BIOS buffer is about to be read: is it the release key?
noteRelease:
        cmp     byte [cs:watchingRelease], 0
        je      .out
        push    ax
        push    bx
        push    ds
        mov     ax, BIOS_DATA
        mov     ds, ax
        mov     bx, [KEYBOARD_HEAD]
        mov     ax, [bx]
        cmp     ax, [cs:releaseKey]
        jne     .not
        mov     byte [cs:watchingRelease], 0
        mov     ax, [cs:ticks]
        mov     [cs:releaseReadTick], ax
        mov     ax, [cs:ticks + 2]
        mov     [cs:releaseReadTick + 2], ax
.not:
        pop     ds
        pop     bx
        pop     ax
.out:
        ret

; CX = key word, put into the BIOS buffer as the keyboard interrupt does;
; lost when the buffer is full.
stuffDirect:
        push    ax
        push    bx
        push    ds
        mov     ax, BIOS_DATA
        mov     ds, ax
        mov     bx, [KEYBOARD_TAIL]
        lea     ax, [bx + 2]
        cmp     ax, [KEYBOARD_END]
        jb      .in
        mov     ax, [KEYBOARD_START]
.in:    cmp     ax, [KEYBOARD_HEAD]
        je      .full
        mov     [bx], cx
        mov     [KEYBOARD_TAIL], ax
.full:  pop     ds
        pop     bx
        pop     ax
        ret

; CF set (and the idle count restarted) while a tone sounds, unless the next
; step is a key-now.
mayStep:
        push    ax
        push    bx
        in      al, SPEAKER_PORT
        and     al, 3
        cmp     al, 3
        clc
        jne     .out
        call    currentStep
        cmp     ax, STEP_KEYNOW
        je      .out
        mov     word [cs:idleKeyPolls], 0
        stc
.out:
        pop     bx
        pop     ax
        ret

; Type-ahead keys meant for the program's own start: stuffed at its first call.
firstPollSteps:
        push    ax
        push    bx
        push    cx
.next:
        call    currentStep
        cmp     ax, STEP_FIRSTPOLL
        jne     .done
        mov     cx, [cs:bx + 2]
        call    stuffKey
        inc     word [cs:stepIndex]
        jmp     .next
.done:
        pop     cx
        pop     bx
        pop     ax
        ret

; AX = type of the current step, BX = its offset. Keeps every other register.
currentStep:
        mov     bx, [cs:stepIndex]
        cmp     bx, MAX_STEPS
        jae     .end
        shl     bx, 2
        add     bx, steps
        mov     ax, [cs:bx]
        ret
.end:
        xor     ax, ax
        ret

; CX = key word; through the old handler (INT 16h AH=05h).
stuffKey:
        push    ax
        push    cx
        mov     ah, 05h
        pushf
        call    far [cs:old16]
        pop     cx
        pop     ax
        ret

; The next step of the keyboard kind. CF set when there is none to run.
keyboardStep:
        push    ax
        push    bx
        push    cx
        cmp     byte [cs:repeating], 0
        jne     .none
        call    currentStep
        cmp     al, STEP_REPEAT
        je      .repeat
        cmp     ax, STEP_KEY
        je      .key
        cmp     ax, STEP_KEYNOW
        je      .key
        cmp     ax, STEP_SNAP
        je      .snap
        cmp     ax, STEP_TONE
        je      .tone
.none:
        stc
        jmp     .out
.repeat:
        mov     al, ah
        xor     ah, ah
        mov     [cs:repeatsLeft], ax
        mov     cx, [cs:bx + 2]
        mov     [cs:repeatKey], cx
        mov     cx, [cs:bx + 6]
        mov     [cs:releaseKey], cx
        mov     byte [cs:repeatCountdown], REPEAT_TICKS
        mov     byte [cs:repeating], 1
        add     word [cs:stepIndex], 2
        clc
        jmp     .out
.tone:
        mov     cx, [cs:bx + 2]
        cmp     [cs:toneCount], cx
        jae     .done
        clc
        jmp     .out
.key:
        mov     cx, [cs:bx + 2]
        call    stuffKey
        jmp     .done
.snap:
        call    snapshot
.done:
        inc     word [cs:stepIndex]
        clc
.out:
        pop     cx
        pop     bx
        pop     ax
        ret

; Copy the text page of the mode in force, the cursor and the mode.
snapshot:
        cmp     word [cs:snapCount], MAX_SNAPS
        jae     .full
        pusha
        push    ds
        push    es
        cld
        mov     ax, cs
        mov     es, ax
        mov     ax, SNAP_SIZE
        mul     word [cs:snapCount]
        add     ax, snapshots
        mov     di, ax
        mov     ax, BIOS_DATA
        mov     ds, ax
        mov     al, [VIDEO_MODE]
        xor     ah, ah
        stosw
        mov     bx, 0B800h
        cmp     al, 7
        jne     .colour
        mov     bx, 0B000h
.colour:
        mov     ax, [CURSOR_POS]
        stosw
        mov     ax, [CURSOR_SHAPE]
        stosw
        mov     ds, bx
        xor     si, si
        mov     cx, 2000
        rep     movsw
        inc     word [cs:snapCount]
        pop     es
        pop     ds
        popa
.full:
        ret

; With the speaker on, latch PIT channel 2 and keep the highest count seen.
; Runs with interrupts off (inside an INT).
sampleTone:
        push    ax
        push    bx
        mov     bx, [cs:currentTone]
        test    bx, bx
        jz      .out
        in      al, SPEAKER_PORT
        and     al, 3
        cmp     al, 3
        jne     .out
        mov     al, LATCH_CHANNEL2
        out     PIT_COMMAND, al
        in      al, PIT_CHANNEL2
        mov     ah, al
        in      al, PIT_CHANNEL2
        xchg    al, ah
        cmp     ax, [cs:bx + 6]
        jbe     .out
        mov     [cs:bx + 6], ax
.out:
        pop     bx
        pop     ax
        ret

; ---- INT 1Ah ----
int1A:
        test    ah, ah
        jnz     .chain
        call    sampleTone
        inc     word [cs:idleClockPolls]
        cmp     word [cs:idleClockPolls], THRESHOLD
        jb      .chain
        mov     word [cs:idleClockPolls], 0
        push    ax
        push    bx
        call    currentStep
        cmp     ax, STEP_CLOCK
        jne     .notMine
        call    snapshot
        inc     word [cs:stepIndex]
.notMine:
        pop     bx
        pop     ax
.chain:
        jmp     far [cs:old1A]

; ---- INT 08h: one sample of the speaker gate per tick ----
int08:
        push    ax
        push    bx
        inc     dword [cs:ticks]
        call    heldKey
        in      al, SPEAKER_PORT
        and     al, 3
        cmp     al, 3
        jne     .off
        cmp     byte [cs:speakerWasOn], 0
        jne     .on
        mov     byte [cs:speakerWasOn], 1
        mov     word [cs:currentTone], 0
        mov     bx, [cs:toneCount]
        cmp     bx, MAX_TONES
        jae     .out
        inc     word [cs:toneCount]
        shl     bx, 3
        add     bx, tones
        mov     [cs:currentTone], bx
        mov     ax, [cs:ticks]
        mov     [cs:bx], ax
        mov     ax, [cs:ticks + 2]
        mov     [cs:bx + 2], ax
        mov     word [cs:bx + 4], 1
        jmp     .out
.on:
        mov     bx, [cs:currentTone]
        test    bx, bx
        jz      .out
        inc     word [cs:bx + 4]
        jmp     .out
.off:
        mov     byte [cs:speakerWasOn], 0
        mov     word [cs:currentTone], 0
.out:
        pop     bx
        pop     ax
        jmp     far [cs:old08]

;  One tick of a held key: every REPEAT_TICKS ticks the next repeat, then the release key.
heldKey:
        cmp     byte [cs:repeating], 0
        je      .out
        dec     byte [cs:repeatCountdown]
        jnz     .out
        mov     byte [cs:repeatCountdown], REPEAT_TICKS
        push    cx
        cmp     word [cs:repeatsLeft], 0
        je      .release
        dec     word [cs:repeatsLeft]
        mov     cx, [cs:repeatKey]
        call    stuffDirect
        jmp     .done
.release:
        mov     cx, [cs:releaseKey]
        call    stuffDirect
        mov     ax, [cs:ticks]
        mov     [cs:releaseTick], ax
        mov     ax, [cs:ticks + 2]
        mov     [cs:releaseTick + 2], ax
        mov     byte [cs:repeating], 0
        mov     byte [cs:watchingRelease], 1
.done:  pop     cx
.out:   ret

; ---- INT 2Fh: AX=C700h gives AL=FFh and ES:BX = the results;
; AX=C701h takes a snapshot now (the screen a run left behind) ----
int2F:
        cmp     ax, MUX_ID * 256 + 1
        jne     .query
        call    snapshot
        iret
.query:
        cmp     ax, MUX_ID * 256
        jne     .chain
        mov     al, 0FFh
        push    cs
        pop     es
        mov     bx, results
        iret
.chain:
        jmp     far [cs:old2F]

RESIDENT_END:

; ---- transient part ----
install:
        cld
        mov     si, 81h
        call    skipBlanks
        cmp     byte [si], '/'
        je      fetch
        call    terminateName
        mov     ax, 3D00h               ; open the script
        mov     dx, si
        int     21h
        jc      failed
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, MAX_STEPS * 4
        mov     dx, steps
        int     21h
        jc      failed
        mov     ah, 3Eh
        int     21h
.ahead:                                 ; type-ahead steps run now
        call    currentStep
        cmp     ax, STEP_AHEAD
        jne     .hook
        mov     cx, [bx + 2]
        mov     ah, 05h
        int     16h
        inc     word [stepIndex]
        jmp     .ahead
.hook:
        mov     ax, 3508h
        int     21h
        mov     [old08], bx
        mov     [old08 + 2], es
        mov     ax, 3516h
        int     21h
        mov     [old16], bx
        mov     [old16 + 2], es
        mov     ax, 351Ah
        int     21h
        mov     [old1A], bx
        mov     [old1A + 2], es
        mov     ax, 352Fh
        int     21h
        mov     [old2F], bx
        mov     [old2F + 2], es
        mov     ax, 2508h
        mov     dx, int08
        int     21h
        mov     ax, 2516h
        mov     dx, int16
        int     21h
        mov     ax, 251Ah
        mov     dx, int1A
        int     21h
        mov     ax, 252Fh
        mov     dx, int2F
        int     21h
        mov     dx, BUFFERS_END + 15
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
        mov     ax, MUX_ID * 256 + 1
        int     2Fh
        mov     ah, 3Ch                 ; create the output file
        xor     cx, cx
        mov     dx, [fileName]
        int     21h
        jc      failed
        mov     bx, ax
        push    ds
        mov     ds, [robotSegment]
        mov     dx, results             ; header and tone log
        mov     cx, RESULTS_FIXED
        mov     ah, 40h
        int     21h
        jc      .lost
        mov     ax, SNAP_SIZE           ; the snapshots taken
        mul     word [snapCount]
        mov     cx, ax
        mov     dx, snapshots
        mov     ah, 40h
        int     21h
.lost:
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

        section .bss
        alignb  2
snapshots:      resb MAX_SNAPS * SNAP_SIZE
BUFFERS_END:
