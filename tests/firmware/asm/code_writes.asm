; DOS program (.COM) that writes into its own code while it runs: into the instruction
; right after the write (bytes the prefetch queue may already hold), a few bytes
; further on, over an opcode, with a word store, STOSB and REP MOVSB, after short and
; long instructions (the queue as full or as empty as they leave it). Prefixed
; instructions follow jumps and multiplies. The results flow
; into a checksum with the BIOS tick count, so timer interrupts land all over the loop.
; It runs for minutes, then prints "CODE WRITES DONE".
bits 16
cpu 8086
org 0x100

start:
    cld
    push cs
    pop es
    mov word [rounds], 60000
.round:
    ; the next instruction's immediate, straight after a one-byte store
    mov al, [counter]
    mov [.p1 + 1], al
.p1:
    mov bl, 0
    add [sum], bl

    ; two and four bytes further on, after a long multiply (the queue fills meanwhile)
    inc al
    mov cl, 3
    mul cl
    mov [.p2 + 1], al
    nop
.p2:
    mov bl, 0
    add [sum], bl
    mov [.p3 + 1], al
    nop
    nop
    nop
.p3:
    mov bl, 0
    add [sum], bl

    ; a word store over an ADD's immediate
    mov ax, [counter]
    mov [.p4 + 2], ax
.p4:
    add dx, 0x1234
    add [sum], dx

    ; the opcode itself: INC BX or DEC BX by the counter's low bit
    mov al, 0x43
    test byte [counter], 1
    jz .inc
    mov al, 0x4B
.inc:
    mov [.p5], al
.p5:
    inc bx
    add [sum], bx

    ; STOSB onto the next instruction, then a REP MOVSB over a block of code ahead
    mov di, .p6 + 1
    mov al, [counter + 1]
    stosb
.p6:
    mov bl, 0
    add [sum], bl
    mov si, patch
    mov di, .p7
    mov cx, patch_end - patch
    rep movsb
.p7:
    nop
    nop
    nop
    nop
    add [sum], ax
    mov al, [.p7]
    xor al, 0x01                    ; patch alternates INC AX and DEC AX
    mov [patch], al

    ; prefixed instructions where a jump leaves the queue empty, and after a multiply
    jmp short .pf1
.pf1:
    mov ax, [cs:counter]
    add [sum], ax
    mov si, patch
    mov di, scratch
    mov cx, patch_end - patch
    jmp short .pf2
.pf2:
    db 0x2E, 0xF3, 0xA4             ; CS: REP MOVSB
    mov cl, 5
    mul cl
    add ax, [es:scratch]
    add [sum], ax

    ; the BIOS tick count, so interrupt timing shows in the sum
    push ds
    xor ax, ax
    mov ds, ax
    mov ax, [0x046C]
    pop ds
    add [sum], ax
    inc word [counter]
    dec word [rounds]
    jz .done
    jmp .round
.done:
    mov dx, done_text
    mov ah, 9
    int 0x21
    mov ax, 0x4C00
    int 0x21

patch:
    inc ax
    nop
    inc ax
    nop
patch_end:

done_text db "CODE WRITES DONE", 13, 10, "$"
counter dw 0
sum dw 0
rounds dw 0
scratch times 4 db 0
