; MPROBE.COM: watches the DOS mouse driver (INT 33h) and prints what it sees.
;   "MOUSE_READY"                  the driver answered its reset
;   "X=+12 Y=-3 B=1"               after every change: the motion counted so far in
;                                  mickeys (right and down are positive) and the buttons
;                                  held (bit 0 left, bit 1 right)
;   "MOUSE_PASS" / "MOUSE_FAIL"    on Esc: whether motion, a left and a right press were
;                                  all seen (exit code 0 / 1)
;   "NO_MOUSE_DRIVER"              no driver (exit code 2)
bits 16
cpu 8086
org 0x100

ESC_KEY     equ 0x1B
SEEN_MOVE   equ 1
SEEN_LEFT   equ 2
SEEN_RIGHT  equ 4
SEEN_ALL    equ SEEN_MOVE | SEEN_LEFT | SEEN_RIGHT

start:
    xor ax, ax                  ; reset the driver: AX = FFFFh when it is there
    int 0x33
    cmp ax, 0xFFFF
    je .ready
    mov dx, no_driver
    mov al, 2
    jmp finish

.ready:
    mov ax, 0x000B              ; empty the motion counters
    int 0x33
    mov dx, ready
    call print

poll:
    mov ax, 0x000B              ; CX, DX: mickeys since the last call
    int 0x33
    mov ax, 0x0003              ; BX: buttons
    push cx
    push dx
    int 0x33
    pop dx
    pop cx
    and bx, 3
    mov ax, cx
    or ax, dx
    jz .no_motion
    or byte [seen], SEEN_MOVE
    add [total_x], cx
    add [total_y], dx
    jmp .report
.no_motion:
    cmp bx, [buttons]
    je .keys
.report:
    mov [buttons], bx
    test bl, 1
    jz .not_left
    or byte [seen], SEEN_LEFT
.not_left:
    test bl, 2
    jz .not_right
    or byte [seen], SEEN_RIGHT
.not_right:
    call report

.keys:
    mov ah, 0x01                ; a key waiting?
    int 0x16
    jz poll
    mov ah, 0x00
    int 0x16
    cmp al, ESC_KEY
    jne poll
    mov dx, pass
    xor al, al
    cmp byte [seen], SEEN_ALL
    je finish
    mov dx, fail
    mov al, 1

; DX: the last line; AL: the exit code.
finish:
    push ax
    call print
    pop ax
    mov ah, 0x4C
    int 0x21

; "X=<total_x> Y=<total_y> B=<buttons>" and a line end.
report:
    mov dx, x_label
    call print
    mov ax, [total_x]
    call print_signed
    mov dx, y_label
    call print
    mov ax, [total_y]
    call print_signed
    mov dx, b_label
    call print
    mov dl, [buttons]
    add dl, '0'
    call put_char
    mov dx, line_end
    jmp print

; AX as a sign and decimal digits.
print_signed:
    mov dl, '+'
    test ax, ax
    jns .sign
    neg ax
    mov dl, '-'
.sign:
    push ax
    call put_char
    pop ax
    xor cx, cx                  ; digits pushed
    mov bx, 10
.divide:
    xor dx, dx
    div bx
    push dx
    inc cx
    test ax, ax
    jnz .divide
.digit:
    pop dx
    add dl, '0'
    call put_char
    loop .digit
    ret

put_char:
    mov ah, 0x02
    int 0x21
    ret

print:
    mov ah, 0x09
    int 0x21
    ret

ready       db "MOUSE_READY", 13, 10, "$"
pass        db "MOUSE_PASS", 13, 10, "$"
fail        db "MOUSE_FAIL", 13, 10, "$"
no_driver   db "NO_MOUSE_DRIVER", 13, 10, "$"
x_label     db "X=$"
y_label     db " Y=$"
b_label     db " B=$"
line_end    db 13, 10, "$"
seen        db 0
buttons     dw 0
total_x     dw 0
total_y     dw 0
