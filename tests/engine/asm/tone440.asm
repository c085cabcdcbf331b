; TONE.COM: plays 440 Hz on the speaker for about two seconds, then returns to DOS.
; Port 0x61 is changed read-modify-write, as most programs do.
        org 0x100
PIT_CONTROL     equ 0x43
PIT_CHANNEL2    equ 0x42
PORT_B          equ 0x61
TONE_DIVISOR    equ 2712            ; 1,193,182 Hz / 440
TICKS           equ 36              ; about two seconds of 18.2 Hz timer ticks

start:  mov al, 0xB6                ; channel 2, low then high byte, mode 3
        out PIT_CONTROL, al
        mov ax, TONE_DIVISOR
        out PIT_CHANNEL2, al
        mov al, ah
        out PIT_CHANNEL2, al
        in al, PORT_B
        or al, 3                    ; gate channel 2 and connect the speaker
        out PORT_B, al
        push ds
        xor ax, ax
        mov ds, ax
        mov bx, [0x46C]             ; BIOS timer tick count
.poll:  mov ax, [0x46C]
        sub ax, bx
        cmp ax, TICKS
        jb .poll
        pop ds
        in al, PORT_B
        and al, 0xFC
        out PORT_B, al
        mov ax, 0x4C00
        int 0x21
