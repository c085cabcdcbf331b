; DOS program (.COM) that keeps the processor busy for about a minute of emulated time
; (arithmetic and memory traffic, no waiting), then prints "BUSY DONE".
bits 16
cpu 8086
org 0x100

start:
    mov dx, 600
.outer:
    mov cx, 0
.inner:
    mov ax, cx
    mul cx
    add [scratch], ax
    xor [scratch + 2], dx
    loop .inner
    dec dx
    jnz .outer
    mov dx, done
    mov ah, 0x09
    int 0x21
    mov ax, 0x4C00
    int 0x21

done:    db "BUSY DONE", 13, 10, "$"
scratch: dw 0, 0
