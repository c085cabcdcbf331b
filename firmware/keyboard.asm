; Keyboard: the IRQ 1 handler (INT 09h) that turns XT scan codes into the BIOS key
; buffer and shift states, and the INT 16h services that read them.

KBD_ACT_NONE    equ 0
KBD_ACT_PAUSE   equ 1
KBD_ACT_BREAK   equ 2
KBD_ACT_PRINT   equ 3

; INT 09h: reads the code from port 0x60, acknowledges it through port 0x61 bit 7,
; handles it, ends the interrupt and then runs whatever the key asked for (pause,
; Ctrl+Break, Print Screen) with interrupts enabled.
int09_keyboard:
    push ax
    push bx
    push cx
    push si
    push di
    push ds
    in al, KBD_DATA
    mov ah, al
    in al, PPI_B
    or al, PPI_B_KBD_ACK
    out PPI_B, al
    and al, ~PPI_B_KBD_ACK & 0xFF
    out PPI_B, al
    mov al, ah
    mov bx, BDA_SEG
    mov ds, bx
    call kbd_handle_code
    mov al, PIC_EOI
    out PIC_CMD, al
    cmp bl, KBD_ACT_PAUSE
    jne .not_pause
    sti
.paused:
    hlt                             ; the next key press clears the pause flag
    test byte [BDA_KB_FLAGS2], KF2_PAUSE
    jnz .paused
    jmp .done
.not_pause:
    cmp bl, KBD_ACT_BREAK
    jne .not_break
    int 0x1B
    jmp .done
.not_break:
    cmp bl, KBD_ACT_PRINT
    jne .done
    int 0x05
.done:
    pop ds
    pop di
    pop si
    pop cx
    pop bx
    pop ax
    iret

; kbd_handle_code: AL = scan code, DS = BIOS data. Returns BL = action to run after
; the end of interrupt.
kbd_handle_code:
    mov bl, KBD_ACT_NONE
    mov ah, al
    and ah, 0x7F                    ; AH = key, AL bit 7 = released
    jz .ignore                      ; 0x00 and 0xFF: keyboard overrun
    cmp ah, KBD_PAD_LAST
    ja .ignore                      ; beyond the 83-key layout (and 0xE0 / 0xE1)
    mov si, kbd_modifier_codes
    mov cx, 4
    call kbd_find
    je .modifier
    mov si, kbd_lock_codes
    mov cx, 3
    call kbd_find
    je .lock
    test al, 0x80
    jz .press
    cmp ah, SC_INSERT
    jne .ignore
    and byte [BDA_KB_FLAGS2], ~KF2_INSERT_DOWN & 0xFF
.ignore:
    ret

.modifier:
    mov cl, [cs:kbd_modifier_bits + si]
    test al, 0x80
    jnz .modifier_up
    or [BDA_KB_FLAGS], cl
    ret
.modifier_up:
    not cl
    and [BDA_KB_FLAGS], cl
    cmp ah, SC_ALT
    jne .ignore
    xor ax, ax                      ; Alt released: deliver a keypad-entered code
    xchg al, [BDA_KB_ALT_NUM]
    or al, al
    jz .ignore
    jmp kbd_put

.lock:
    mov cl, [cs:kbd_lock_bits + si]
    test al, 0x80
    jnz .lock_up
    test byte [BDA_KB_FLAGS], KF_CTRL
    jz .lock_toggle
    cmp ah, SC_NUMLOCK
    je .pause
    cmp ah, SC_SCROLLLOCK
    je .break
.lock_toggle:
    test [BDA_KB_FLAGS2], cl
    jnz .ignore                     ; held down: typematic repeat
    or [BDA_KB_FLAGS2], cl
    xor [BDA_KB_FLAGS], cl
    ret
.lock_up:
    not cl
    and [BDA_KB_FLAGS2], cl
    ret
.pause:
    or byte [BDA_KB_FLAGS2], KF2_PAUSE
    mov bl, KBD_ACT_PAUSE
    ret
.break:
    mov ax, [BDA_KB_START]
    mov [BDA_KB_HEAD], ax
    mov [BDA_KB_TAIL], ax
    or byte [BDA_BREAK], 0x80
    mov bl, KBD_ACT_BREAK
    xor ax, ax
    jmp kbd_put

.press:
    test byte [BDA_KB_FLAGS2], KF2_PAUSE
    jz .not_paused
    and byte [BDA_KB_FLAGS2], ~KF2_PAUSE & 0xFF
    ret                             ; the key that ends a pause is swallowed
.not_paused:
    mov bh, [BDA_KB_FLAGS]
    cmp ah, KBD_MAIN_LAST
    jbe kbd_main_key
    cmp ah, SC_F10
    jbe kbd_function_key
    cmp ah, KBD_PAD_FIRST
    jae kbd_pad_key
    ret

; kbd_find: ZF = 1 and SI = index when AH is among the CX codes at CS:SI.
kbd_find:
    push si
.next:
    cmp ah, [cs:si]
    je .found
    inc si
    loop .next
    pop si
    or cx, 1                        ; ZF = 0 (CX is 0 here)
    ret
.found:
    pop cx
    sub si, cx
    cmp ax, ax                      ; ZF = 1
    ret

; F1-F10: AH = the key's code, moved up for Shift, Ctrl and Alt; AL = 0.
kbd_function_key:
    test bh, KF_ALT
    jz .no_alt
    add ah, 0x2D
    jmp .put
.no_alt:
    test bh, KF_CTRL
    jz .no_ctrl
    add ah, 0x23
    jmp .put
.no_ctrl:
    test bh, KF_LSHIFT | KF_RSHIFT
    jz .put
    add ah, 0x19
.put:
    xor al, al
    jmp kbd_put

; Keys 0x01-0x39 (the typewriter block, Esc and keypad '*'), BH = shift flags.
kbd_main_key:
    mov cl, ah
    xor ch, ch
    mov si, cx
    dec si                          ; table index
    test bh, KF_ALT
    jz .no_alt
    cmp ah, SC_SPACE                ; Alt+Space gives a space
    je .space
    cmp ah, 0x02
    jb .none
    cmp ah, 0x0D
    ja .alt_letter
    add ah, 0x76                    ; Alt+1 ... Alt+= are 0x78-0x83
    jmp .zero
.alt_letter:
    call kbd_is_letter
    jne .none
.zero:
    xor al, al
    jmp kbd_put
.space:
    mov al, ' '
    jmp kbd_put
.no_alt:
    test bh, KF_CTRL
    jz .no_ctrl
    cmp ah, SC_STAR
    jne .ctrl_table
    mov ah, 0x72                    ; Ctrl+PrtSc
    jmp .zero
.ctrl_table:
    mov al, [cs:kbd_ctrl + si]
    jmp .char
.no_ctrl:
    test bh, KF_LSHIFT | KF_RSHIFT
    jz .plain
    cmp ah, SC_STAR
    jne .shifted
    mov bl, KBD_ACT_PRINT           ; Shift+PrtSc
    ret
.shifted:
    mov al, [cs:kbd_shifted + si]
    call kbd_is_letter
    jne .char
    test bh, KF_CAPS                ; Caps Lock inverts Shift on letters
    jz .char
    mov al, [cs:kbd_normal + si]
    jmp .char
.plain:
    mov al, [cs:kbd_normal + si]
    call kbd_is_letter
    jne .char
    test bh, KF_CAPS
    jz .char
    mov al, [cs:kbd_shifted + si]
.char:
    cmp al, 0xFF
    je .none
    jmp kbd_put
.none:
    ret

; kbd_is_letter: ZF = 1 when table entry SI of the plain layout is a letter.
kbd_is_letter:
    push ax
    mov al, [cs:kbd_normal + si]
    sub al, 'a'
    cmp al, 'z' - 'a' + 1
    jae .no
    cmp al, al
    pop ax
    ret
.no:
    or al, 1                        ; AL >= 26 here, so ZF = 0
    pop ax
    ret

; Keypad keys 0x47-0x53, BH = shift flags.
kbd_pad_key:
    mov cl, ah
    sub cl, KBD_PAD_FIRST
    xor ch, ch
    mov si, cx
    test bh, KF_ALT
    jz .no_alt
    cmp ah, SC_DELETE
    jne .alt_digit
    test bh, KF_CTRL
    jz .none
    mov word [BDA_RESET_FLAG], WARM_BOOT_MAGIC   ; Ctrl+Alt+Del
    jmp BIOS_SEG:post_entry
.alt_digit:
    mov al, [cs:kbd_pad_digits + si]
    sub al, '0'
    cmp al, 9
    ja .none
    mov cl, al
    mov al, [BDA_KB_ALT_NUM]
    mov ch, 10
    mul ch
    add al, cl
    mov [BDA_KB_ALT_NUM], al
.none:
    ret
.no_alt:
    test bh, KF_CTRL
    jz .no_ctrl
    mov ah, [cs:kbd_pad_ctrl + si]
    or ah, ah
    jz .none
    xor al, al
    jmp kbd_put
.no_ctrl:
    mov al, [cs:kbd_pad_digits + si]
    cmp ah, SC_PAD_MINUS
    je kbd_put
    cmp ah, SC_PAD_PLUS
    je kbd_put
    mov cl, bh
    and cl, KF_LSHIFT | KF_RSHIFT
    jz .shift_known
    mov cl, KF_NUM                  ; Shift inverts Num Lock
.shift_known:
    xor cl, bh
    test cl, KF_NUM
    jnz kbd_put                     ; digits
    xor al, al
    cmp ah, SC_PAD_5
    je .none
    cmp ah, SC_INSERT
    jne kbd_put
    test byte [BDA_KB_FLAGS2], KF2_INSERT_DOWN
    jnz .none                       ; held down: no repeat
    or byte [BDA_KB_FLAGS2], KF2_INSERT_DOWN
    xor byte [BDA_KB_FLAGS], KF_INSERT
    jmp kbd_put

; kbd_put: stores key AX at the buffer tail; a full buffer beeps and drops it.
kbd_put:
    mov si, [BDA_KB_TAIL]
    mov di, si
    inc di
    inc di
    cmp di, [BDA_KB_END]
    jb .no_wrap
    mov di, [BDA_KB_START]
.no_wrap:
    cmp di, [BDA_KB_HEAD]
    je .full
    mov [si], ax
    mov [BDA_KB_TAIL], di
    ret
.full:
    push bx
    mov bx, 1193                    ; 1 kHz
    mov cx, 40
    call beep
    pop bx
    ret

; INT 16h: AH=00h waits for a key (AH = scan code, AL = character) and removes it,
; AH=01h reports the next key in AX without removing it (ZF = 1: none), AH=02h gives
; the shift flags in AL; 10h-12h are the same. Other functions change nothing.
int16_keyboard:
    sti
    push bx
    push ds
    mov bx, BDA_SEG
    mov ds, bx
    mov bl, ah
    and bl, ~0x10 & 0xFF            ; 10h-12h work as 00h-02h
    cmp bl, 0
    je .read
    cmp bl, 1
    je .peek
    cmp bl, 2
    jne .done
    cmp ah, 0x12
    je .extended_shift
    jmp .shift
.read:
    cli
    mov bx, [BDA_KB_HEAD]
    cmp bx, [BDA_KB_TAIL]
    jne .take
    sti
    hlt                             ; wait for the next interrupt
    jmp .read
.take:
    mov ax, [bx]
    inc bx
    inc bx
    cmp bx, [BDA_KB_END]
    jb .no_wrap
    mov bx, [BDA_KB_START]
.no_wrap:
    mov [BDA_KB_HEAD], bx
    sti
.done:
    pop ds
    pop bx
    iret
.peek:
    cli
    mov bx, [BDA_KB_HEAD]
    cmp bx, [BDA_KB_TAIL]
    je .peeked
    mov ax, [bx]                    ; ZF stays 0 from the compare
.peeked:
    sti
    pop ds
    pop bx
    retf 2
.extended_shift:
    mov ah, [BDA_KB_FLAGS]
    and ah, KF_CTRL | KF_ALT
    shr ah, 1
    shr ah, 1                       ; bit 0 Ctrl, bit 1 Alt
    mov bl, [BDA_KB_FLAGS2]
    and bl, KF2_SCROLL_DOWN | KF2_NUM_DOWN | KF2_CAPS_DOWN
    or ah, bl
.shift:
    mov al, [BDA_KB_FLAGS]
    jmp .done
