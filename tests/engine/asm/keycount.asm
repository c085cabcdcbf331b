; KEYCOUNT.COM: "press a key or wait", its countdown in memory: 3,000 times a short
; delay in CX, then INT 16h "key available?", then the count in a data segment of its own
; goes down by one. Writes to MARK_PORT when the wait starts and when it ends, so a test
; can time it on the guest's clock; a key ends it early.
        org 0x100
MARK_PORT equ 0x2EF
COUNT     equ 3000
DATA      equ 0x1000                ; paragraphs from the program's segment to its data

start:  push ds
        mov ax, cs
        add ax, DATA
        mov ds, ax
        mov word [0], COUNT
        mov dx, MARK_PORT
        out dx, al
.again: mov cx, 200
        loop $
        mov ah, 0x01
        int 0x16
        jnz .key
        dec word [0]
        jnz .again
        jmp .done
.key:   xor ah, ah                  ; take the key
        int 0x16
.done:  mov dx, MARK_PORT
        out dx, al
        pop ds
        ret
