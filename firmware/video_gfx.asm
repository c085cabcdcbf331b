; Characters and pixels in the graphics modes. Video memory is interleaved: even scan
; lines from offset 0, odd ones from 0x2000, 80 bytes each. 640x200 has one bit per
; pixel, 320x200 two bits (four pixels a byte, leftmost in the top bits).

; gfx_draw_char: character AL in colour BL (bit 7: XOR onto the screen) at cell row DH,
; column DL. Codes 0x80-0xFF take their shapes from the table at vector 0x1F.
gfx_draw_char:
    push ds
    push ax
    call gfx_addr
    pop ax
    pushf                           ; CF = 1: 640x200
    mov dh, bl
    and dh, 3
    mov dl, 0x55
    xchg ax, dx
    mul ah
    xchg ax, dx
    mov dh, dl                      ; DH = colour repeated over four pixels
    xor ah, ah
    mov si, ax
    and si, 0x7F
    mov cl, 3
    shl si, cl
    test al, 0x80
    jnz .upper
    add si, font8x8
    push cs
    pop ds
    jmp .shapes
.upper:
    xor ax, ax
    mov ds, ax
    add si, [0x1F * 4]
    mov ds, [0x1F * 4 + 2]
.shapes:
    popf
    mov ch, 4                       ; pairs of scan lines
    jnc .narrow
.wide:
    lodsb
    call .store_byte
    lodsb
    add di, 0x2000
    call .store_byte
    sub di, 0x2000 - 80
    dec ch
    jnz .wide
    pop ds
    ret
.narrow:
    lodsb
    call .store_pair
    lodsb
    add di, 0x2000
    call .store_pair
    sub di, 0x2000 - 80
    dec ch
    jnz .narrow
    pop ds
    ret
.store_byte:
    test bl, 0x80
    jnz .xor_byte
    mov [es:di], al
    ret
.xor_byte:
    xor [es:di], al
    ret
.store_pair:                        ; eight pixels of AL, two bits each, in colour DH
    push bx
    mov bx, nibble_to_pixels
    mov ah, al
    mov cl, 4
    shr al, cl
    cs xlatb
    and al, dh
    xchg al, ah
    and al, 0x0F
    cs xlatb
    and al, dh
    xchg al, ah                     ; AL = left four pixels, AH = right four
    pop bx
    test bl, 0x80
    jnz .xor_pair
    mov [es:di], ax
    ret
.xor_pair:
    xor [es:di], ax
    ret

nibble_to_pixels:
    db 0x00, 0x03, 0x0C, 0x0F, 0x30, 0x33, 0x3C, 0x3F
    db 0xC0, 0xC3, 0xCC, 0xCF, 0xF0, 0xF3, 0xFC, 0xFF

; gfx_read_char: AL (in the frame) = the character whose shape matches the cell at row
; DH, column DL, any non-zero pixel counting as set; 0 when none matches.
gfx_read_char:
    call gfx_addr
    mov dl, 0
    adc dl, 0                       ; DL = 1: 640x200
    sub sp, 8
    mov bx, sp
    mov ch, 4
.pair:
    call .fetch
    mov [ss:bx], al
    inc bx
    add di, 0x2000
    call .fetch
    mov [ss:bx], al
    inc bx
    sub di, 0x2000 - 80
    dec ch
    jnz .pair
    sub bx, 8
    push ss
    pop es
    push cs
    pop ds
    mov si, font8x8
    xor al, al
    call .search
    je .found
    xor si, si
    mov ds, si
    lds si, [0x1F * 4]
    mov dx, ds
    or dx, si
    jz .none
    call .search
    je .found
.none:
    xor al, al
.found:
    add sp, 8
    mov [bp + V_AX], al
    ret
; .search: compares the 128 shapes at DS:SI with the pattern at ES:BX, counting AL up;
; ZF = 1 with AL = the code on a match.
.search:
    mov dx, 128
.next:
    mov di, bx
    mov cx, 8
    push si
    repe cmpsb
    pop si
    je .hit
    add si, 8
    inc al
    dec dx
    jnz .next
    or dx, 1                        ; ZF = 0
.hit:
    ret
; .fetch: AL = one scan line of the cell at ES:DI as eight on/off pixels.
.fetch:
    mov al, [es:di]
    or dl, dl
    jnz .fetched
    push cx
    mov ah, al
    mov al, [es:di + 1]
    mov cx, 8
.pixel:
    shl dh, 1
    test ah, 0xC0
    jz .off
    or dh, 1
.off:
    shl ax, 1
    shl ax, 1
    loop .pixel
    mov al, dh
    pop cx
.fetched:
    ret

; pixel_addr: DI = byte of the pixel at row DX, column CX; CL = its shift in the byte,
; CH = its unshifted mask (1 or 3). Clobbers AX, BX.
pixel_addr:
    mov bx, cx
    mov al, dl
    shr al, 1
    mov ah, 80
    mul ah
    mov di, ax
    test dl, 1
    jz .even
    add di, 0x2000
.even:
    mov ax, bx
    cmp byte [BDA_VIDEO_MODE], 6
    je .wide
    shr ax, 1
    shr ax, 1
    add di, ax
    mov cl, bl
    not cl
    and cl, 3
    shl cl, 1
    mov ch, 3
    ret
.wide:
    mov cl, 3
    shr ax, cl
    add di, ax
    mov cl, bl
    not cl
    and cl, 7
    mov ch, 1
    ret

; AH=0Ch: pixel at row DX, column CX in colour AL (bit 7: XOR).
vid_write_pixel:
    call is_graphics
    jb .done
    mov si, ax
    call pixel_addr
    mov ax, si
    and al, ch
    shl al, cl
    shl ch, cl
    mov ah, [es:di]
    test si, 0x80
    jnz .xor
    not ch
    and ah, ch
    or ah, al
    jmp .store
.xor:
    xor ah, al
.store:
    mov [es:di], ah
.done:
    ret

; AH=0Dh: AL = colour of the pixel at row DX, column CX.
vid_read_pixel:
    call is_graphics
    jb .done
    call pixel_addr
    mov al, [es:di]
    shr al, cl
    and al, ch
    mov [bp + V_AX], al
.done:
    ret
