; POLLWORK.COM: works between INT 16h "key available?" calls until a key is pressed,
; the way a game or a long computation keeps an eye on the keyboard. The first letter
; of the command tail picks the work done between polls:
;   V  writes a character to text video memory (a game loop)
;   P  reads the timer's counter port
;   C  computes for a few thousand instructions
;   R  counts in a register (a few instructions, no I/O, registers differ per poll)
        org 0x100
TAIL    equ 0x82                    ; first character after the program name's blank

start:  mov al, [TAIL]
        and al, 0xDF                ; upper case
        mov [mode], al
        mov ax, 0xB800
        mov es, ax
        xor si, si                  ; the register counter
.loop:  mov al, [mode]
        cmp al, 'V'
        je .video
        cmp al, 'P'
        je .port
        cmp al, 'C'
        je .compute
        inc si
        jmp .poll
.video: inc byte [es:158]           ; top right cell of the screen
        jmp .poll
.port:  in al, 0x40
        jmp .poll
.compute:
        mov cx, 1000
.spin:  add dx, cx
        loop .spin
.poll:  mov ah, 0x01
        int 0x16
        jz .loop
        xor ah, ah                  ; take the key
        int 0x16
        ret

mode:   db 0
