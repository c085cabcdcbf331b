; CPROBE.COM: follows the Ctrl key and C keystrokes through the BIOS (INT 16h) and
; prints what it sees, one line each:
;   "CTRL_READY"   waiting for a Ctrl key to be held
;   "CTRL_DOWN"    the BIOS shift flags show Ctrl held
;   "CTRL_TEXT"    two C keystrokes arrived with Ctrl held (character 3, scan code 2Eh)
;   "CTRL_UP"      the shift flags show Ctrl released
;   "CTRL_PASS"    then Ctrl+C arrived as the single character 3 (exit code 0)
;   "K=2E03"       every key read: scan code and character in hexadecimal
;   "CTRL_ABORT"   Esc ends the probe early (exit code 1)
; Output goes through the video BIOS, never through DOS, whose console calls would take
; a Ctrl+C from the keyboard buffer and break the program; INT 23h is an IRET anyway.
bits 16
cpu 8086
org 0x100

ESC_KEY     equ 0x1B
CTRL_C      equ 0x03
C_SCAN      equ 0x2E
CTRL_HELD   equ 0x04                ; shift flags (INT 16h AH=02h): either Ctrl down
C_WANTED    equ 2

start:
    mov ax, 0x2523                  ; INT 23h (Ctrl+C from DOS) -> ignore_break
    mov dx, ignore_break
    int 0x21
    mov si, ready
    call print_line

await_down:
    call drain_keys
    call ctrl_held
    jz await_down
    mov si, down
    call print_line

await_text:
    call next_key
    jz await_text
    cmp ax, C_SCAN << 8 | CTRL_C
    jne await_text
    inc byte [c_count]
    cmp byte [c_count], C_WANTED
    jb await_text
    mov si, text
    call print_line

await_up:
    call drain_keys
    call ctrl_held
    jnz await_up
    mov si, up
    call print_line

await_break:
    call next_key
    jz await_break
    cmp al, CTRL_C
    jne await_break
    mov si, pass
    call print_line
    mov ax, 0x4C00
    int 0x21

; ZF clear while the BIOS reports a Ctrl key held.
ctrl_held:
    mov ah, 0x02
    int 0x16
    test al, CTRL_HELD
    ret

; Reads and shows every key waiting.
drain_keys:
    call next_key
    jnz drain_keys
    ret

; ZF set when no key waits; otherwise the key in AX (AH scan code, AL character),
; shown as "K=...." (Esc ends the probe).
next_key:
    mov ah, 0x01
    int 0x16
    jz .none
    mov ah, 0x00
    int 0x16
    push ax
    call show_key
    pop ax
    cmp al, ESC_KEY                 ; ZF clear for any other key
    je abort
.none:
    ret

abort:
    mov si, aborted
    call print_line
    mov ax, 0x4C01
    int 0x21

; "K=" and AX in four hexadecimal digits.
show_key:
    mov di, key_digits
    mov cx, 4
.digit:
    push cx
    mov cl, 4
    rol ax, cl
    pop cx
    mov bx, ax
    and bx, 0x0F
    mov bl, [hex + bx]
    mov [di], bl
    inc di
    loop .digit
    mov si, key_line
    ; falls through

; The NUL-terminated text at SI and a line end, through the video BIOS.
print_line:
    lodsb
    or al, al
    jz .end
    call put_char
    jmp print_line
.end:
    mov al, 13
    call put_char
    mov al, 10
    ; falls through

put_char:
    mov ah, 0x0E
    xor bx, bx
    int 0x10
    ret

ignore_break:
    iret

ready       db "CTRL_READY", 0
down        db "CTRL_DOWN", 0
text        db "CTRL_TEXT", 0
up          db "CTRL_UP", 0
pass        db "CTRL_PASS", 0
aborted     db "CTRL_ABORT", 0
key_line    db "K="
key_digits  db "0000", 0
hex         db "0123456789ABCDEF"
c_count     db 0
