; Clock and small services. Records, in order:
;  0  INT 1Ah AH=00h            1  AH=00h again after three ticks (HLT between)
;  2  AH=01h CX:DX = 0018h:00AEh (two ticks before midnight)
;  3  AH=00h, the first read that follows midnight: AL = 1
;  4  AH=00h once more: AL = 0
;  5-10  AH=02h-07h: no real-time clock, CF = 1
; 11  INT 11h                   12  INT 12h
; 13  INT 15h AH=C0h            14  INT 15h AH=88h
; 15  INT 17h AH=02h DX=0 (no printer)
; 16  INT 14h AH=03h DX=0       17  INT 14h AH=00h AL=E3h DX=0 (9600 8N1)
; 18  INT 14h AH=03h DX=1 (no such port: registers unchanged)
; 19  data: AX = vector 33h offset, BX = its segment, CX = 0040:0013, DX = 0040:0010,
;     SI = 0040:0000, DI = vector 1Eh offset, ES = vector 1Eh segment
%include "guest_boot.inc"

main:
    mov ah, 0x00
    int 0x1A
    call record_regs
    mov si, dx
.wait:
    sti
    hlt
    mov ah, 0x00
    int 0x1A
    mov ax, dx
    sub ax, si
    cmp ax, 3
    jb .wait
    mov ah, 0x00
    int 0x1A
    call record_regs

    mov ah, 0x01
    mov cx, 0x0018
    mov dx, 0x00AE
    int 0x1A
    call record_regs
.midnight:
    sti
    hlt
    mov ah, 0x00
    int 0x1A
    cmp cx, 0x0018
    je .midnight
    call record_regs
    mov ah, 0x00
    int 0x1A
    call record_regs

    mov bl, 0x02
.no_clock:
    mov ah, bl
    mov cx, 0x1111
    mov dx, 0x2222
    clc
    int 0x1A
    call record_regs
    inc bl
    cmp bl, 0x07
    jbe .no_clock

    int 0x11
    call record_regs
    int 0x12
    call record_regs
    mov ah, 0xC0
    clc
    int 0x15
    call record_regs
    mov ah, 0x88
    clc
    int 0x15
    call record_regs
    mov ah, 0x02
    xor dx, dx
    int 0x17
    call record_regs

    mov ah, 0x03
    xor dx, dx
    int 0x14
    call record_regs
    mov ax, 0x00E3
    xor dx, dx
    int 0x14
    call record_regs
    mov ax, 0x0355
    mov dx, 0x0001
    int 0x14
    call record_regs

    xor ax, ax
    mov es, ax
    mov ax, [es:0x33 * 4]
    mov bx, [es:0x33 * 4 + 2]
    mov cx, [es:0x413]
    mov dx, [es:0x410]
    mov si, [es:0x400]
    les di, [es:0x1E * 4]
    call record_regs
    jmp finish

%include "guest_end.inc"
