; DOS program (.COM) with a mixed processor-bound load for the DOS speed benchmark:
; calls with pushes and pops, read-modify-write of a word table, branches, LOOP, MUL
; and DIV, REP MOVSW, LODSB/XLAT/STOSB, REPE CMPSB. It runs for several emulated
; minutes without waiting for anything, then prints "MIX DONE".
bits 16
cpu 8086
org 0x100

TABLE_WORDS equ 64
BLOCK_WORDS equ 32

start:
    cld
    mov word [rounds], 30000
.round:
    mov cx, 40
.pass:
    push cx

    ; calls with pushes: a checksum over the table through a subroutine
    mov si, table
    mov cx, 8
.sum_calls:
    call add_eight
    loop .sum_calls
    mov [total], ax

    ; read-modify-write of the table with branches
    mov bx, table
    mov cx, TABLE_WORDS
.rmw:
    mov ax, [bx]
    test al, 1
    jz .even
    add word [bx], 3
    jmp short .next
.even:
    shr word [bx], 1
    inc word [bx]
.next:
    add bx, 2
    loop .rmw

    ; multiply and divide
    mov ax, [total]
    mov bx, 37
    mul bx
    and dx, 0x7F                    ; keeps the quotient below 65,536
    mov bx, 251
    div bx
    mov [remainder], dx
    mov al, dl
    mov bl, 13
    mul bl
    mov bl, 31
    div bl
    mov [quotient], al

    ; copy a block, translate it byte by byte, compare the copies
    mov si, table
    mov di, block_a
    mov cx, BLOCK_WORDS
    rep movsw
    mov si, block_a
    mov di, block_b
    mov bx, xlat_table
    mov cx, BLOCK_WORDS * 2
.translate:
    lodsb
    and al, 15
    xlat
    stosb
    loop .translate
    mov si, block_b
    mov di, block_c
    mov cx, BLOCK_WORDS
    rep movsw
    mov si, block_b
    mov di, block_c
    mov cx, BLOCK_WORDS * 2
    repe cmpsb
    je .same
    inc word [differences]
.same:

    pop cx
    dec cx
    jnz .pass
    dec word [rounds]
    jz .done
    jmp .round

.done:
    mov dx, done_text
    mov ah, 0x09
    int 0x21
    mov ax, 0x4C00
    int 0x21

; add_eight: AX += eight table words from [SI] on (SI moves past them).
add_eight:
    push bx
    push cx
    push dx
    mov cx, 8
    xor bx, bx
.add:
    add bx, [si]
    add si, 2
    loop .add
    add ax, bx
    pop dx
    pop cx
    pop bx
    ret

done_text:   db "MIX DONE", 13, 10, "$"
xlat_table:  db "0123456789ABCDEF"
rounds:      dw 0
total:       dw 0
remainder:   dw 0
quotient:    db 0
differences: dw 0
table:
%assign i 0
%rep TABLE_WORDS
    dw i * 97 + 5
%assign i i + 1
%endrep
block_a: times BLOCK_WORDS dw 0
block_b: times BLOCK_WORDS dw 0
block_c: times BLOCK_WORDS dw 0
