; INT 10h conformance on the colour adapter. Records, in order (data records hold
; memory or CRT controller values read after the step):
;  0  AH=0Fh after POST
;  1  AH=03h after AH=02h to row 10, column 5
;  2  data: AX = R14:R15, BX = R10:R11, CX = R12:R13
;  3  AH=08h after AH=09h 'X' attribute 1Eh x3; SI = third cell, DI = fourth cell
;  4  AH=08h after AH=0Ah 'Y' (attribute kept)
;  5  AH=03h after teletype 'Z'; SI = the cell it went to
;  6  AH=03h after teletype CR LF
;  7  AH=03h after teletype BS at column 0, 'a', 'b', BS
;  8  AH=0Fh after AH=05h page 1; CX = R12:R13, AX = R14:R15 (in the data record 9)
; 10  scroll up by 2 of rows 0-3, columns 0-2, attribute 70h: SI = cell 0,1,
;     DI = cell 3,2
; 11  scroll down by 1 of rows 0-1, columns 0-2, attribute 1Fh: SI = cell 1,1,
;     DI = cell 0,1
; 12-15  unsupported functions 12h, 1Ah, 11h, FEh: all registers as they went in
; 16  teletype LF on row 24: SI = cell 23,0, DI = cell 24,0, DX = cursor
; 17  data: AX = R10 after AH=01h CX=2000h
; 18  AH=0Fh in mode 4; BX = port 3D8h, CX = port 3D9h
; 19  AH=0Dh after AH=0Ch colour 3 at column 10, row 21; SI = its byte
; 20  AH=0Dh after AH=0Ch colour 81h (XOR) there
; 21  AH=08h at 1,1 after AH=09h 'A' colour 3
; 22  AH=08h at 1,1 after teletype 'B' colour 2 there
; 23  data: AL = 0040:0066 after AH=0Bh BH=0 BL=1, AH = after BH=1 BL=0
; 24  AH=0Fh in mode 6; then 25 AH=0Dh after AH=0Ch colour 1 at 639,199; SI = its byte
; 26  AH=08h at 24,79 after AH=09h 'Z'
; 27  teletype LF there scrolls: SI = top line byte of cell 23,79, DI = of cell 24,79
; 28  AH=0Fh in mode 1 with the cursor at row 1, column 39: SI = R14:R15
%include "guest_boot.inc"

%macro video 1
    mov ah, %1
    int 0x10
%endmacro

main:
    video 0x0F
    call record_regs

    mov bh, 0
    mov dx, 0x0A05
    video 0x02
    video 0x03
    call record_regs
    call record_crtc

    mov ax, 0x0958
    mov bx, 0x001E
    mov cx, 3
    int 0x10
    video 0x08
    mov si, (10 * 80 + 7) * 2
    mov di, (10 * 80 + 8) * 2
    call record_cells

    mov ax, 0x0A59
    mov cx, 1
    int 0x10
    video 0x08
    call record_regs

    mov al, 'Z'
    video 0x0E
    video 0x03
    mov si, (10 * 80 + 5) * 2
    mov di, si
    call record_cells

    mov al, 13
    video 0x0E
    mov al, 10
    video 0x0E
    video 0x03
    call record_regs

    mov al, 8
    video 0x0E
    mov al, 'a'
    video 0x0E
    mov al, 'b'
    video 0x0E
    mov al, 8
    video 0x0E
    video 0x03
    call record_regs

    mov al, 1
    video 0x05
    video 0x0F
    call record_regs
    call record_crtc
    mov al, 0
    video 0x05

    mov bh, 0                       ; 'P' at row 2, column 1, then scroll up by 2
    mov dx, 0x0201
    video 0x02
    mov ax, 0x0950
    mov bx, 0x0007
    mov cx, 1
    int 0x10
    mov ax, 0x0602
    mov bh, 0x70
    mov cx, 0x0000
    mov dx, 0x0302
    int 0x10
    mov si, (0 * 80 + 1) * 2
    mov di, (3 * 80 + 2) * 2
    call record_cells

    mov ax, 0x0701
    mov bh, 0x1F
    mov cx, 0x0000
    mov dx, 0x0102
    int 0x10
    mov si, (1 * 80 + 1) * 2
    mov di, (0 * 80 + 1) * 2
    call record_cells

    mov ax, 0x1200
    call unsupported
    mov ax, 0x1A00
    call unsupported
    mov ax, 0x1130
    call unsupported
    mov ax, 0xFE00
    call unsupported

    mov bh, 0
    mov dx, 0x1800
    video 0x02
    mov al, 'Q'
    video 0x0E
    mov al, 10
    video 0x0E
    video 0x03
    mov si, (23 * 80 + 0) * 2
    mov di, (24 * 80 + 0) * 2
    call record_cells

    mov cx, 0x2000
    video 0x01
    mov al, 10
    call read_crtc
    call record_regs
    mov cx, 0x0607
    video 0x01

    mov ax, 0x0004
    int 0x10
    video 0x0F
    push ax
    mov dx, 0x3D8
    in al, dx
    mov bl, al
    inc dx
    in al, dx
    mov cl, al
    pop ax
    call record_regs

    mov ax, 0x0C03
    mov cx, 10
    mov dx, 21
    int 0x10
    video 0x0D
    mov si, 0x2000 + 10 * 80 + 2
    mov di, si
    call record_cells
    mov ax, 0x0C81
    int 0x10
    video 0x0D
    call record_regs

    mov bh, 0
    mov dx, 0x0101
    video 0x02
    mov ax, 0x0941
    mov bx, 0x0003
    mov cx, 1
    int 0x10
    video 0x08
    call record_regs
    mov al, 'B'
    mov bl, 2
    video 0x0E
    push ax
    mov bh, 0
    mov dx, 0x0101
    video 0x02
    video 0x08
    push ax
    video 0x03
    pop ax
    pop bx
    call record_regs

    mov bx, 0x0001
    video 0x0B
    xor ax, ax
    push ds
    mov ds, ax
    mov al, [0x466]
    push ax
    mov bx, 0x0100
    video 0x0B
    pop ax
    mov ah, [0x466]
    pop ds
    call record_regs

    mov ax, 0x0006
    int 0x10
    video 0x0F
    call record_regs
    mov ax, 0x0C01
    mov cx, 639
    mov dx, 199
    int 0x10
    video 0x0D
    mov si, 0x2000 + 99 * 80 + 79
    mov di, si
    call record_cells

    mov bh, 0
    mov dx, 0x184F
    video 0x02
    mov ax, 0x095A
    mov bx, 0x0001
    mov cx, 1
    int 0x10
    video 0x08
    call record_regs

    mov al, 10                      ; line feed on the last row scrolls the graphics
    video 0x0E
    mov si, 23 * 320 + 79
    mov di, 24 * 320 + 79
    call record_cells

    mov ax, 0x0001
    int 0x10
    mov bh, 0
    mov dx, 0x0127
    video 0x02
    video 0x0F
    push ax
    mov al, 14
    call read_crtc
    mov si, ax
    pop ax
    call record_regs

    mov ax, 0x0003
    int 0x10
    jmp finish

; unsupported: calls INT 10h with AX as given and known values in the other registers,
; then records them.
unsupported:
    mov bx, 0x0010
    mov cx, 0x1234
    mov dx, 0x5678
    mov si, 0x9ABC
    mov di, 0xDEF0
    int 0x10
    jmp record_regs

; record_cells: a record with SI, DI replaced by the video words at those offsets.
record_cells:
    push es
    push si
    push di
    push ax
    mov ax, 0xB800
    mov es, ax
    mov si, [es:si]
    mov di, [es:di]
    pop ax
    call record_regs
    pop di
    pop si
    pop es
    ret

; record_crtc: a data record of AX = R14:R15, BX = R10:R11, CX = R12:R13.
record_crtc:
    push ax
    push bx
    push cx
    mov al, 10
    call read_crtc
    mov bx, ax
    mov al, 12
    call read_crtc
    mov cx, ax
    mov al, 14
    call read_crtc
    call record_regs
    pop cx
    pop bx
    pop ax
    ret

; read_crtc: AX = R[AL]:R[AL + 1].
read_crtc:
    push dx
    push bx
    mov bl, al
    mov dx, 0x3D4
    out dx, al
    inc dx
    in al, dx
    mov bh, al
    dec dx
    mov al, bl
    inc al
    out dx, al
    inc dx
    in al, dx
    mov ah, bh
    pop bx
    pop dx
    ret

%include "guest_end.inc"
