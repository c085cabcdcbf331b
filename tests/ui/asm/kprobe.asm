; KPROBE.COM: prints every key the BIOS hands out (INT 16h) as its scan code and
; character, "K=2E03" for Ctrl+C, one line each, and "KEYS_END" after Esc. Lines are
; written to handle 1 (INT 21h AH=40h), so a Ctrl+C in the keyboard buffer is a key
; like any other and output redirected to a file stays complete.
bits 16
cpu 8086
org 0x100

ESC_KEY     equ 0x1B

start:
    mov ah, 0x00                ; AH: scan code, AL: character
    int 0x16
    push ax
    mov di, line + 2
    mov cx, 4
.digit:
    push cx
    mov cl, 4
    rol ax, cl
    pop cx
    mov bx, ax
    and bx, 0x0F
    mov bl, [hex + bx]
    mov [di], bl
    inc di
    loop .digit
    mov dx, line
    mov cx, line_length
    call write
    pop ax
    cmp al, ESC_KEY
    jne start
    mov dx, done
    mov cx, done_length
    call write
    mov ax, 0x4C00
    int 0x21

; DS:DX, CX bytes to standard output.
write:
    mov ah, 0x40
    mov bx, 1
    int 0x21
    ret

hex         db "0123456789ABCDEF"
line        db "K=0000", 13, 10
line_length equ $ - line
done        db "KEYS_END", 13, 10
done_length equ $ - done
