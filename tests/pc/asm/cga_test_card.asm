; Colour adapter test card. Loaded at 1000:0000 and entered by a far jump at the reset
; vector; draws card number [0000:0500] through the adapter's ports and video memory,
; writes 0xA5 to [0000:0501] and halts.
;   0: 80 x 25 text, bright backgrounds: every glyph, every attribute, box lines, cursor
;   1: 40 x 25 text, blinking, display started one row into memory, wrapped cursor
;   2: 320 x 200 palette 0 on blue           3: 320 x 200 palette 1, bright
;   4: 320 x 200 burst off, bright           5: 640 x 200 yellow ink
bits 16
cpu 8086
org 0

SELECT      equ 0x0500
DONE        equ 0x0501
DONE_MARK   equ 0xA5
VIDEO_SEG   equ 0xB800
CRTC_INDEX  equ 0x3D4
MODE_PORT   equ 0x3D8
COLOR_PORT  equ 0x3D9
CURSOR_START_REG equ 10         ; R10-R15 follow in the card records

start:
    cli
    mov ax, cs
    mov ds, ax
    mov ss, ax
    mov sp, 0xFFFE
    cld
    xor ax, ax
    mov es, ax
    mov bl, [es:SELECT]
    cmp bl, CARD_COUNT
    jae halt
    xor bh, bh
    shl bx, 1
    mov si, [cards + bx]
    lodsb                       ; mode
    mov dx, MODE_PORT
    out dx, al
    lodsb                       ; colour select
    inc dx
    out dx, al
    mov cx, 6                   ; cursor shape, start address, cursor address
    mov ah, CURSOR_START_REG
.crtc:
    mov dx, CRTC_INDEX
    mov al, ah
    out dx, al
    inc dx
    lodsb
    out dx, al
    inc ah
    loop .crtc
    lodsb
    mov [hires], al
    mov ax, VIDEO_SEG
    mov es, ax
    call word [si]
    xor ax, ax
    mov es, ax
    mov byte [es:DONE], DONE_MARK
halt:
    cli
    hlt
    jmp halt

; ---- cards: mode, colour select, R10-R15, 640-pixel flag, drawing routine ----

cards:
    dw card_text80, card_text40, card_320_low, card_320_bright, card_320_burst_off, card_640
CARD_COUNT equ ($ - cards) / 2

TEXT40_START  equ 40                            ; cells: one 40-column row
TEXT80_CURSOR equ 21 * 80 + 70
TEXT40_CURSOR equ TEXT40_START + 20 * 40 + 27

card_text80:        db 0x09, 0x00, 0x06, 0x07, 0, 0, TEXT80_CURSOR >> 8, TEXT80_CURSOR & 0xFF, 0
                    dw draw_text80
card_text40:        db 0x28, 0x00, 0x06, 0x02, TEXT40_START >> 8, TEXT40_START & 0xFF
                    db TEXT40_CURSOR >> 8, TEXT40_CURSOR & 0xFF, 0
                    dw draw_text40
card_320_low:       db 0x0A, 0x01, 0x20, 0x00, 0, 0, 0, 0, 0
                    dw draw_graphics
card_320_bright:    db 0x0A, 0x30, 0x20, 0x00, 0, 0, 0, 0, 0
                    dw draw_graphics
card_320_burst_off: db 0x0E, 0x10, 0x20, 0x00, 0, 0, 0, 0, 0
                    dw draw_graphics
card_640:           db 0x1A, 0x0E, 0x20, 0x00, 0, 0, 0, 0, 1
                    dw draw_graphics

hires:  db 0
diag:   db 0

; ---- text helpers (ES = video memory) ----

; Cell offset in bytes of row %1, column %2 on an 80- or 40-column screen.
%define AT80(row, col) (((row) * 80 + (col)) * 2)
%define AT40(row, col) (((TEXT40_START + (row) * 40 + (col))) * 2)

; Writes the zero-terminated string at SI from DI with attribute AH.
put_string:
    lodsb
    test al, al
    jz .done
    stosw
    jmp put_string
.done:
    ret

; Writes the hex digit of AL's low nibble at DI with attribute AH.
put_hex:
    and al, 0x0F
    add al, '0'
    cmp al, '9'
    jbe .digit
    add al, 'A' - '9' - 1
.digit:
    stosw
    ret

; Fills CX cells from DI with AX (glyph in AL, attribute in AH).
fill:
    rep stosw
    ret

; A 16 x 16 table from DI: cell r * 16 + c at row r, column c * BX / 2 (BX = bytes
; from one entry to the next, DX = bytes from one row to the next), glyph AL or the
; entry number when AL is 0, attribute AH or the entry number when AH is 0; a second
; glyph, if CL is not 0, follows each entry with the same attribute.
table16:
    push bp
    mov bp, ax
    xor ch, ch                  ; entry number in CH
.row:
    push di
.entry:
    mov ax, bp
    test al, al
    jnz .glyph
    mov al, ch
.glyph:
    test ah, ah
    jnz .attribute
    mov ah, ch
.attribute:
    mov [es:di], ax
    test cl, cl
    jz .next
    mov al, cl
    mov [es:di + 2], ax
.next:
    add di, bx
    inc ch
    test ch, 0x0F
    jnz .entry
    pop di
    add di, dx
    test ch, ch
    jnz .row
    pop bp
    ret

; Hex digits 0-F from DI, BX bytes apart, attribute AH.
labels16:
    xor al, al
.next:
    push ax
    call put_hex
    pop ax
    sub di, 2
    add di, bx
    inc al
    cmp al, 16
    jb .next
    ret

; ---- card 0: 80 x 25 text ----

draw_text80:
    xor di, di
    mov ax, 0x0720
    mov cx, 2000
    call fill
    xor di, di
    mov ax, 0x1F20
    mov cx, 80
    call fill
    mov di, AT80(0, 1)
    mov si, title80
    mov ah, 0x1F
    call put_string
    ; glyph table at column 3, attribute table at column 43, with their labels
    mov ah, 0x0E
    mov bx, 4
    mov di, AT80(1, 3)
    call labels16
    mov di, AT80(1, 43)
    call labels16
    mov bx, 160
    mov di, AT80(2, 1)
    call labels16
    mov di, AT80(2, 41)
    call labels16
    mov di, AT80(2, 3)
    mov ax, 0x0700              ; glyph = entry, grey
    mov bx, 4
    mov cl, 0
    mov dx, 160
    call table16
    mov di, AT80(2, 43)
    mov ax, 0x0041              ; 'A' then 'a', attribute = entry
    mov cl, 'a'
    call table16
    ; a double box with a single divider, columns 2-35, rows 19-23
    mov di, AT80(19, 2)
    mov si, box_top
    call box_row
    mov di, AT80(20, 2)
    mov si, box_middle
    call box_row
    mov di, AT80(21, 2)
    mov si, box_divider
    call box_row
    mov di, AT80(22, 2)
    mov si, box_middle
    call box_row
    mov di, AT80(23, 2)
    mov si, box_bottom
    call box_row
    mov di, AT80(20, 4)
    mov si, box_text1
    mov ah, 0x1E
    call put_string
    mov di, AT80(22, 4)
    mov si, box_text2
    mov ah, 0x1E
    call put_string
    mov di, AT80(19, 41)
    mov si, shades
    mov ah, 0x0F
    call put_string
    mov di, AT80(21, 41)
    mov si, cursor_text
    mov ah, 0x07
    call put_string
    mov word [es:TEXT80_CURSOR * 2], 0x4E20
    mov di, AT80(24, 0)
    mov ax, 0x7020
    mov cx, 80
    call fill
    mov di, AT80(24, 1)
    mov si, footer
    mov ah, 0x70
    call put_string
    ret

; One box row from the 3-byte pattern at SI (left, middle, right), 34 cells, colour 0x1F.
box_row:
    mov ah, 0x1F
    lodsb
    stosw
    lodsb
    mov cx, 32
    rep stosw
    lodsb
    stosw
    ret

; ---- card 1: 40 x 25 text, blinking ----

draw_text40:
    xor di, di                  ; the row above the display start must not show
    mov ax, 0x4F58
    mov cx, TEXT40_START
    call fill
    mov ax, 0x0720
    mov cx, 1000
    call fill
    mov di, AT40(0, 0)
    mov ax, 0x1E20
    mov cx, 40
    call fill
    mov di, AT40(0, 1)
    mov si, title40
    mov ah, 0x1E
    call put_string
    mov ah, 0x0E
    mov bx, 2
    mov di, AT40(1, 4)
    call labels16
    mov di, AT40(1, 22)
    call labels16
    mov bx, 80
    mov di, AT40(2, 2)
    call labels16
    mov di, AT40(2, 20)
    call labels16
    mov di, AT40(2, 4)
    mov ax, 0x0042              ; 'B', attribute = entry
    mov bx, 2
    mov cl, 0
    mov dx, 80
    call table16
    mov di, AT40(2, 22)
    mov ax, 0x00DB              ; full block, attribute = entry
    call table16
    mov di, AT40(20, 2)
    mov si, wrap_text
    mov ah, 0x07
    call put_string
    mov word [es:TEXT40_CURSOR * 2], 0x1E20
    mov di, AT40(22, 2)
    mov si, start_text
    mov ah, 0x0A
    call put_string
    mov di, AT40(24, 0)
    mov ax, 0x7020
    mov cx, 40
    call fill
    mov di, AT40(24, 1)
    mov si, footer
    mov ah, 0x70
    call put_string
    ret

; ---- cards 2-5: graphics ----

; Upper half: bars of the four pixel values (320) or stripes 1, 2, 4 and 8 pixels wide
; (640); lines 100-149: every pixel value in turn (320) or a checkerboard (640); lines
; 150-199: a checkerboard; a border, and a diagonal that inverts the bytes it crosses.
draw_graphics:
    xor bp, bp                  ; line
.line:
    mov ax, bp
    shr ax, 1
    mov dx, 80
    mul dx
    mov di, ax
    test bp, 1
    jz .even
    add di, 8192
.even:
    mov ax, bp
    shl ax, 1
    mov cl, 5
    div cl
    mov [diag], al
    xor si, si                  ; byte within the line
.byte:
    call pattern_byte
    mov dx, si
    cmp dl, [diag]
    jne .store
    not al
.store:
    stosb
    inc si
    cmp si, 80
    jb .byte
    inc bp
    cmp bp, 200
    jb .line
    ret

; AL = the pattern byte at byte SI of line BP.
pattern_byte:
    cmp bp, 0
    je .solid
    cmp bp, 199
    je .solid
    cmp bp, 100
    jae .lower
    mov ax, si
    mov dl, 20
    div dl                      ; AL = quarter of the line
    mov bx, bars_320
    cmp byte [hires], 0
    je .lookup
    mov bx, stripes_640
    cmp al, 3
    jne .lookup
    test si, 1                  ; 8-pixel stripes: alternate bytes
    jz .lookup
    mov al, 0
    jmp .edges
.lookup:
    xlat
    jmp .edges
.lower:
    mov ax, bp
    mov cl, 3
    shr ax, cl                  ; 8-line blocks
    mov dx, si
    cmp byte [hires], 0
    jne .checker
    cmp bp, 150
    jae .checker_320
    mov al, 0x1B                ; pixel values 0, 1, 2, 3
    jmp .edges
.checker_320:
    shr dx, 1                   ; 8 pixels are two bytes
    add ax, dx
    test al, 1
    mov al, 0xAA
    jz .edges
    mov al, 0x55
    jmp .edges
.checker:
    add ax, dx
    test al, 1
    mov al, 0x00
    jz .edges
    mov al, 0xFF
    jmp .edges
.solid:
    mov al, 0xFF
.edges:
    cmp si, 0
    jne .right
    or al, 0xC0                 ; border: one pixel at 320, two at 640
.right:
    cmp si, 79
    jne .done
    or al, 0x03
.done:
    ret

bars_320:    db 0x00, 0x55, 0xAA, 0xFF
stripes_640: db 0xAA, 0xCC, 0xF0, 0xFF

; ---- strings ----

title80:    db "80 x 25 text, bright backgrounds: glyphs 00-FF and attributes 00-FF", 0
title40:    db "40 x 25 text, blinking", 0
box_top:    db 0xC9, 0xCD, 0xBB
box_middle: db 0xBA, 0x20, 0xBA
box_divider: db 0xC7, 0xC4, 0xB6
box_bottom: db 0xC8, 0xCD, 0xBC
box_text1:  db "Double box, single divider", 0
box_text2:  db 0xDA, 0xC4, 0xC2, 0xC4, 0xBF, " ", 0xC9, 0xCD, 0xCB, 0xCD, 0xBB, " ", 0xC3, 0xC4, 0xC5, 0xC4, 0xB4
            db " ", 0xCC, 0xCD, 0xCE, 0xCD, 0xB9, 0
shades:     db "Shades ", 0xB0, 0xB0, 0xB1, 0xB1, 0xB2, 0xB2, 0xDB, 0xDB, " halves ", 0xDC, 0xDD, 0xDE, 0xDF, 0
cursor_text: db "Cursor rows 6-7 on red here:", 0
wrap_text:  db "Cursor rows 6-7 and 0-2:", 0
start_text: db "Display starts at cell 40", 0
footer:     db "Colour adapter test card", 0
