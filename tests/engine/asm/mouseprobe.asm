; MPROBE.COM: resets the mouse driver (INT 33h AX=0), then polls the motion counters
; (AX=0Bh) until the mouse has moved. Prints MOUSE-WAITING, then MOUSE-MOVED, or
; MOUSE-NONE when no driver answers.
        org 0x100
start:  xor ax, ax
        int 0x33
        cmp ax, 0xFFFF
        jne .none
        mov dx, waiting
        call print
.poll:  mov ax, 0x0B
        int 0x33
        or cx, dx
        jz .poll
        mov dx, moved
        call print
        int 0x20
.none:  mov dx, none
        call print
        int 0x20

print:  mov ah, 0x09
        int 0x21
        ret

waiting: db "MOUSE-WAITING", 13, 10, "$"
moved:   db "MOUSE-MOVED", 13, 10, "$"
none:    db "MOUSE-NONE", 13, 10, "$"
