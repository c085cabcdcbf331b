; Fixed CPU-bound workload for the processor benchmark: an 8 KB system ROM image
; (mapped at FE000h) whose reset vector enters an endless loop of ordinary code:
; block fills and copies, a checksum loop, table lookups, calls with stack frames,
; multiply and divide, string compares and searches, shifts and conditional jumps.
bits 16
cpu 8086
org 0

BUF_SEG   equ 0x1000
COPY_SEG  equ 0x2000
STACK_SEG equ 0x3000
BUF_WORDS equ 64

start:
    cli
    mov ax, STACK_SEG
    mov ss, ax
    mov sp, 0xFFFE
    mov ax, BUF_SEG
    mov ds, ax
    mov ax, COPY_SEG
    mov es, ax
    cld
    xor bp, bp                      ; iteration counter

main_loop:
    ; fill the buffer with a pattern that depends on the iteration
    xor di, di
    mov ax, bp
    mov cx, BUF_WORDS
    push es
    push ds
    pop es
    rep stosw
    pop es

    ; copy it to the other segment
    xor si, si
    xor di, di
    mov cx, BUF_WORDS * 2
    rep movsb

    ; checksum of the copy, byte by byte
    push ds
    push es
    pop ds
    xor si, si
    xor bx, bx
    xor dx, dx
    mov cx, BUF_WORDS * 2
.sum:
    lodsb
    add bl, al
    adc bh, 0
    xor dl, al
    loop .sum
    pop ds

    ; a few calls with stack frames, multiply and divide
    mov cx, 8
.calls:
    push cx
    push bx
    call mix
    add sp, 2
    pop cx
    mov [si], ax
    add si, 2
    loop .calls

    ; table lookups and memory operands with displacements
    mov bx, table
    mov cx, 16
    xor di, di
.lookup:
    mov al, cl
    and al, 7
    cs xlatb
    mov ah, 0
    add [di+0x100], ax
    mov dx, [di+0x100]
    shl dx, 1
    rcr dx, 1
    mov [di+0x102], dx
    add di, 4
    dec cx
    jnz .lookup

    ; compare the two buffers, then search for a byte
    xor si, si
    xor di, di
    mov cx, BUF_WORDS * 2
    repe cmpsb
    jne .differs
    inc word [0x200]
.differs:
    xor di, di
    mov al, 0x5A
    mov cx, BUF_WORDS * 2
    repne scasb

    ; branchy arithmetic
    mov ax, bp
    mov cx, 12
.branches:
    test al, 1
    jz .even
    mov dx, ax
    shl ax, 1
    add ax, dx
    inc ax
    jmp short .next
.even:
    shr ax, 1
.next:
    cmp ax, 1000
    jb .small
    sub ax, 999
.small:
    loop .branches
    mov [0x202], ax

    inc bp
    jmp main_loop

; mix(value on the stack) -> AX: a stack frame, MUL, DIV and some register shuffling.
mix:
    push bp
    mov bp, sp
    push bx
    push dx
    mov ax, [bp+4]
    mov bx, 0x1F3
    mul bx
    xor dx, dx
    mov bx, 13
    div bx
    xchg ax, dx
    mov bl, 7
    mul bl
    add ax, [bp+4]
    cbw
    pop dx
    pop bx
    pop bp
    ret

table:
    db 3, 1, 4, 1, 5, 9, 2, 6

    times 0x1FF0 - ($ - $$) db 0xFF
reset:
    jmp 0xFE00:start
    times 0x2000 - ($ - $$) db 0xFF
