; DOS program (.COM) that checks the mouse driver through INT 33h: it resets the driver
; and prints "DRIVER xxxx BUTTONS xxxx" (FFFF and the button count when one answers),
; then polls position and buttons until it has seen motion, the left button and the
; right button, prints "MOUSE MOVED LEFT RIGHT" and ends. A key press ends it early
; with "MOUSE ABORTED".
bits 16
cpu 8086
org 0x100

start:
    xor ax, ax
    int 0x33
    push bx
    mov dx, msg_driver
    call print
    call print_hex
    mov dx, msg_buttons
    call print
    pop ax
    call print_hex
    mov dx, msg_newline
    call print

    mov ax, 0x0003
    int 0x33
    mov [first_x], cx
    mov [first_y], dx
.poll:
    mov ah, 0x01
    int 0x16
    jnz .aborted
    mov ax, 0x0003
    int 0x33
    or [buttons_seen], bl
    cmp cx, [first_x]
    jne .moved
    cmp dx, [first_y]
    je .check
.moved:
    mov byte [moved], 1
.check:
    cmp byte [moved], 1
    jne .idle
    mov al, [buttons_seen]
    and al, 3
    cmp al, 3
    je .done
.idle:
    sti
    hlt
    jmp .poll
.done:
    mov dx, msg_ok
    call print
    mov ax, 0x4C00
    int 0x21
.aborted:
    xor ah, ah
    int 0x16
    mov dx, msg_aborted
    call print
    mov ax, 0x4C01
    int 0x21

; print: the '$'-terminated text at DX.
print:
    push ax
    mov ah, 0x09
    int 0x21
    pop ax
    ret

; print_hex: AX as four hexadecimal digits.
print_hex:
    mov cx, 4
.digit:
    push cx
    mov cl, 4
    rol ax, cl
    push ax
    and al, 0x0F
    add al, '0'
    cmp al, '9'
    jbe .show
    add al, 'A' - '9' - 1
.show:
    mov dl, al
    mov ah, 0x02
    int 0x21
    pop ax
    pop cx
    loop .digit
    ret

msg_driver:  db "DRIVER $"
msg_buttons: db " BUTTONS $"
msg_newline: db 13, 10, "$"
msg_ok:      db "MOUSE MOVED LEFT RIGHT", 13, 10, "$"
msg_aborted: db "MOUSE ABORTED", 13, 10, "$"
first_x:      dw 0
first_y:      dw 0
buttons_seen: db 0
moved:        db 0
