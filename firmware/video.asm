; INT 10h video services for the colour adapter: functions 00h-0Fh in text modes 0-3
; and graphics modes 4-6. Every other function returns with all registers unchanged,
; which is how programs tell a colour adapter from later ones.
;
; The CRT controller counts its start address (R12:R13) in character cells and its
; cursor address (R14:R15) as an absolute cell number in video memory.

; Caller's registers, saved on entry; functions read inputs from the live registers and
; leave results in this frame, which the exit path restores.
V_ES    equ 0
V_DS    equ 2
V_DI    equ 4
V_SI    equ 6
V_DX    equ 8
V_CX    equ 10
V_BX    equ 12
V_AX    equ 14

MAX_TEXT_ROW equ 24

int10_video:
    sti
    cld
    push ax
    push bx
    push cx
    push dx
    push si
    push di
    push ds
    push es
    push bp
    mov bp, sp
    add bp, 2                       ; [bp] is the saved ES
    cmp ah, 0x0F
    ja .exit
    mov si, BDA_SEG
    mov ds, si
    mov si, CGA_SEG
    mov es, si
    mov si, ax
    mov al, ah
    xor ah, ah
    xchg si, ax
    shl si, 1
    call [cs:si + video_functions]
.exit:
    pop bp
    pop es
    pop ds
    pop di
    pop si
    pop dx
    pop cx
    pop bx
    pop ax
    iret

video_functions:
    dw vid_set_mode, vid_set_cursor_shape, vid_set_cursor_pos, vid_get_cursor
    dw vid_light_pen, vid_select_page, vid_scroll, vid_scroll
    dw vid_read_char, vid_write_char_attr, vid_write_char, vid_set_palette
    dw vid_write_pixel, vid_read_pixel, vid_teletype, vid_get_mode

; crtc_write: R[AH] = AL.
crtc_write:
    push dx
    mov dx, CRTC_INDEX
    xchg al, ah
    out dx, al
    inc dx
    xchg al, ah
    out dx, al
    pop dx
    ret

; crtc_write_word: R[AH] = high byte of BX, R[AH + 1] = low byte.
crtc_write_word:
    mov al, bh
    call crtc_write
    inc ah
    mov al, bl
    jmp crtc_write

; is_graphics -> CF = 0 in graphics modes 4-6, CF = 1 in text modes.
is_graphics:
    cmp byte [BDA_VIDEO_MODE], 4
    ret

; AH=00: set mode AL (0-6), clear video memory, home every page's cursor.
vid_set_mode:
    and al, 0x7F
    cmp al, 6
    ja .done
    mov [BDA_VIDEO_MODE], al
    mov bl, al
    xor bh, bh
    mov al, [cs:video_params + VP_MODE_REGS + bx]
    mov [BDA_MODE_REG], al
    and al, 0xF7                    ; display off while reprogramming
    mov dx, CGA_MODE
    out dx, al
    mov al, [cs:video_params + VP_COLUMNS + bx]
    xor ah, ah
    mov [BDA_VIDEO_COLS], ax
    shr bx, 1                       ; parameter group: 40 cols, 80 cols, graphics
    cmp bl, 3
    jb .group
    mov bl, 2
.group:
    mov si, bx
    shl si, 1
    mov ax, [cs:video_params + VP_PAGE_SIZES + si]
    mov [BDA_VIDEO_PAGE_SIZE], ax
    mov cl, 3
    shl si, cl                      ; group x 16
    xor ah, ah
.crtc:
    mov al, [cs:video_params + si]
    call crtc_write
    inc si
    inc ah
    cmp ah, 16
    jb .crtc
    xor di, di
    mov cx, 0x2000
    mov ax, 0x0720
    call is_graphics
    jb .clear
    xor ax, ax
.clear:
    rep stosw
    mov al, 0x30
    cmp byte [BDA_VIDEO_MODE], 6
    jne .palette
    mov al, 0x3F
.palette:
    mov [BDA_PALETTE], al
    mov dx, CGA_COLOR
    out dx, al
    xor ax, ax
    mov [BDA_VIDEO_PAGE_START], ax
    mov [BDA_VIDEO_PAGE], al
    mov di, BDA_CURSOR_POS
    push ds
    pop es
    mov cx, 8
    rep stosw
    mov word [BDA_CURSOR_TYPE], 0x0607
    mov word [BDA_CRTC_PORT], CRTC_INDEX
    mov al, [BDA_MODE_REG]
    mov dx, CGA_MODE
    out dx, al
.done:
    ret

; AH=01: cursor start row CH (bit 5 hides it), end row CL.
vid_set_cursor_shape:
    mov [BDA_CURSOR_TYPE], cx
    mov ah, 10
    mov bx, cx
    jmp crtc_write_word

; AH=02: cursor of page BH to row DH, column DL.
vid_set_cursor_pos:
    jmp set_cursor

; AH=03: DH, DL = cursor of page BH; CH, CL = cursor shape.
vid_get_cursor:
    mov bl, bh
    and bx, 7
    shl bx, 1
    mov ax, [BDA_CURSOR_POS + bx]
    mov [bp + V_DX], ax
    mov ax, [BDA_CURSOR_TYPE]
    mov [bp + V_CX], ax
    ret

; AH=04: no light pen: AH = 0.
vid_light_pen:
    mov byte [bp + V_AX + 1], 0
    ret

; AH=05: display page AL.
vid_select_page:
    and al, 7
    mov [BDA_VIDEO_PAGE], al
    xor ah, ah
    mul word [BDA_VIDEO_PAGE_SIZE]
    mov [BDA_VIDEO_PAGE_START], ax
    shr ax, 1                       ; the start address counts cells
    mov bx, ax
    mov ah, 12
    call crtc_write_word
    mov bh, [BDA_VIDEO_PAGE]
    jmp cursor_position

; set_cursor: stores row DH, column DL for page BH and moves the hardware cursor when
; that page is shown.
set_cursor:
    push bx
    mov bl, bh
    and bx, 7
    shl bx, 1
    mov [BDA_CURSOR_POS + bx], dx
    pop bx
    cmp bh, [BDA_VIDEO_PAGE]
    jne cursor_done
; cursor_position: points the hardware cursor at the stored position of page BH.
cursor_position:
    push dx
    mov bl, bh
    and bx, 7
    shl bx, 1
    mov dx, [BDA_CURSOR_POS + bx]
    mov al, [BDA_VIDEO_COLS]
    mul dh
    xor dh, dh
    add ax, dx
    mov bx, [BDA_VIDEO_PAGE_START]
    shr bx, 1
    add bx, ax
    mov ah, 14
    call crtc_write_word
    pop dx
cursor_done:
    ret

; get_cursor_of_page: DX = stored cursor of page BH.
get_cursor_of_page:
    push bx
    mov bl, bh
    and bx, 7
    shl bx, 1
    mov dx, [BDA_CURSOR_POS + bx]
    pop bx
    ret

; text_addr: DI = offset of the cell at row DH, column DL of page BH. Clobbers AX.
text_addr:
    push dx
    mov al, bh
    and ax, 7
    mul word [BDA_VIDEO_PAGE_SIZE]
    pop dx
    mov di, ax
    mov al, [BDA_VIDEO_COLS]
    mul dh
    add al, dl
    adc ah, 0
    shl ax, 1
    add di, ax
    ret

; gfx_addr: DI = offset of the top scan line of character cell row DH, column DL.
; Returns CF = 1 in 640x200 (one byte per cell), CF = 0 in 320x200 (two bytes).
gfx_addr:
    mov al, 40
    mul dh
    mov di, ax
    mov cl, 3
    shl di, cl                      ; row x 320
    mov al, dl
    xor ah, ah
    cmp byte [BDA_VIDEO_MODE], 6
    je .wide
    shl ax, 1
    add di, ax
    clc
    ret
.wide:
    add di, ax
    stc
    ret

; AH=08: AL = character, AH = attribute at the cursor of page BH. Graphics modes find
; the character by its shape (AL = 0 when none matches).
vid_read_char:
    call get_cursor_of_page
    call is_graphics
    jae gfx_read_char
    call text_addr
    mov ax, [es:di]
    mov [bp + V_AX], ax
    ret

; AH=09: character AL with attribute BL, CX times from the cursor of page BH.
vid_write_char_attr:
    mov ah, bl
    stc
    jmp write_chars
; AH=0Ah: character AL, CX times, attributes kept (colour BL in graphics modes).
vid_write_char:
    clc
write_chars:
    pushf                           ; CF = 1: with attribute
    jcxz .nothing
    call get_cursor_of_page
    call is_graphics
    jae .graphics
    push ax
    call text_addr
    pop ax
    popf
    jnc .chars_only
    rep stosw
    ret
.chars_only:
    stosb
    inc di
    loop .chars_only
    ret
.nothing:
    popf
    ret
.graphics:
    popf
.next_cell:
    push cx
    push dx
    push ax
    call gfx_draw_char
    pop ax
    pop dx
    pop cx
    inc dl
    loop .next_cell
    ret

; AH=0Bh: BH = 0 sets the background / border colour from BL, BH = 1 the 320x200
; palette from BL bit 0.
vid_set_palette:
    mov al, [BDA_PALETTE]
    cmp bh, 1
    ja .done
    je .palette
    and al, 0xE0
    and bl, 0x1F
    or al, bl
    jmp .store
.palette:
    and al, 0xDF
    test bl, 1
    jz .store
    or al, 0x20
.store:
    mov [BDA_PALETTE], al
    mov dx, CGA_COLOR
    out dx, al
.done:
    ret

; AH=0Eh: teletype output of AL on the displayed page; BL is the colour in graphics
; modes. Handles bell, backspace, line feed and carriage return, and scrolls.
vid_teletype:
    mov bh, [BDA_VIDEO_PAGE]
    push ax
    call get_cursor_of_page
    pop ax
    cmp al, 0x0D
    je .cr
    cmp al, 0x0A
    je .lf
    cmp al, 0x08
    je .bs
    cmp al, 0x07
    je .bell
    push dx
    mov cx, 1
    call vid_write_char
    pop dx
    inc dl
    cmp dl, [BDA_VIDEO_COLS]
    jb .move
    xor dl, dl
.lf:
    inc dh
    cmp dh, MAX_TEXT_ROW
    jbe .move
    mov dh, MAX_TEXT_ROW
    push dx
    xor bh, bh                      ; graphics modes blank with 0
    call is_graphics
    jae .scroll
    mov bh, [BDA_VIDEO_PAGE]
    call text_addr
    mov bh, [es:di + 1]             ; blank with the attribute under the cursor
.scroll:
    mov ax, 0x0601
    xor cx, cx
    mov dx, (MAX_TEXT_ROW << 8) | 0xFF
    call vid_scroll
    pop dx
    mov bh, [BDA_VIDEO_PAGE]
    jmp .move
.cr:
    xor dl, dl
    jmp .move
.bs:
    or dl, dl
    jz .move
    dec dl
.move:
    jmp set_cursor
.bell:
    mov bx, 1331                    ; 896 Hz
    mov cx, 125
    jmp beep

; AH=0Fh: AL = mode, AH = columns, BH = displayed page.
vid_get_mode:
    mov al, [BDA_VIDEO_MODE]
    mov ah, [BDA_VIDEO_COLS]
    mov [bp + V_AX], ax
    mov al, [BDA_VIDEO_PAGE]
    mov [bp + V_BX + 1], al
    ret

; AH=06h / 07h: scroll the window CH,CL (top left) - DH,DL (bottom right) of the
; displayed page up / down by AL lines (0 = blank it), blanking with attribute BH.
vid_scroll:
    push ax
    mov al, [BDA_VIDEO_COLS]
    dec al
    cmp dl, al
    jbe .right_ok
    mov dl, al
.right_ok:
    cmp dh, MAX_TEXT_ROW
    jbe .bottom_ok
    mov dh, MAX_TEXT_ROW
.bottom_ok:
    pop ax
    cmp ch, dh
    ja .done
    cmp cl, dl
    ja .done
    sub dh, ch
    inc dh                          ; DH = window height
    sub dl, cl
    inc dl                          ; DL = window width
    or al, al
    jz .whole
    cmp al, dh
    jbe .count_ok
.whole:
    mov al, dh
.count_ok:
    mov bl, ah                      ; 6 up, 7 down
    mov ah, dh
    sub ah, al                      ; AH = rows moved, AL = rows blanked
    cmp bl, 6
    je .from_top
    add ch, dh
    dec ch                          ; down: start at the bottom row
.from_top:
    push ax                         ; row counts
    push bx                         ; direction, fill attribute
    mov al, dl
    xor ah, ah
    push ax                         ; width in cells
    mov dx, cx                      ; first cell
    call is_graphics
    jae .graphics
    mov bh, [BDA_VIDEO_PAGE]
    call text_addr
    pop cx                          ; width in words
    mov dx, [BDA_VIDEO_COLS]
    shl dx, 1                       ; row step in bytes
    pop bx
    mov ah, bh                      ; fill word: blank with attribute BH
    mov al, ' '
    mov si, ax
    xor bh, bh                      ; BH = 0: text rows
    pop ax
    jmp .ready
.graphics:
    call gfx_addr                   ; CF = 1 for one byte per cell
    pop cx
    jc .byte_cells
    shl cx, 1
.byte_cells:
    pop bx
    mov ah, bh
    mov si, ax                      ; fill byte in SI's high half
    mov bh, 1                       ; BH = 1: graphics rows
    mov dx, 320
    pop ax
.ready:
    ; DI = first row, DX = row step, CX = row width (words in text, bytes in
    ; graphics), AH = rows to move, AL = rows to blank, BL = direction, BH = kind,
    ; SI = fill
    cmp bl, 6
    je .step_ok
    neg dx
.step_ok:
    push ds
    push es
    pop ds
    push si
    ; source row = DI + AL x step
    mov si, di
    push ax
.skip:
    or al, al
    jz .skip_done
    add si, dx
    dec al
    jmp .skip
.skip_done:
    pop ax
.move_rows:
    or ah, ah
    jz .blank_rows
    call row_copy
    add si, dx
    add di, dx
    dec ah
    jmp .move_rows
.blank_rows:
    pop si                          ; fill
.blank_next:
    or al, al
    jz .restore
    call row_fill
    add di, dx
    dec al
    jmp .blank_next
.restore:
    pop ds
.done:
    ret

; row_copy: one character row of CX units from SI to DI (BH = 0 text, 1 graphics).
row_copy:
    push si
    push di
    push cx
    or bh, bh
    jnz .graphics
    rep movsw
    jmp .out
.graphics:
    push ax
    mov al, 4
.line:
    push cx
    push si
    push di
    rep movsb
    pop di
    pop si
    pop cx
    push cx
    push si
    push di
    add si, 0x2000
    add di, 0x2000
    rep movsb
    pop di
    pop si
    pop cx
    add si, 80
    add di, 80
    dec al
    jnz .line
    pop ax
.out:
    pop cx
    pop di
    pop si
    ret

; row_fill: blanks one character row of CX units at DI with SI (text word, or the
; graphics byte in SI's high half).
row_fill:
    push di
    push cx
    push ax
    mov ax, si
    or bh, bh
    jnz .graphics
    rep stosw
    jmp .out
.graphics:
    mov al, ah
    mov ah, 4
.line:
    push cx
    push di
    rep stosb
    pop di
    pop cx
    push cx
    push di
    add di, 0x2000
    rep stosb
    pop di
    pop cx
    add di, 80
    dec ah
    jnz .line
.out:
    pop ax
    pop cx
    pop di
    ret

%include "video_gfx.asm"
