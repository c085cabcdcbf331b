; Small services: equipment and memory size, serial port, printer (none fitted), the
; absent system services of INT 15h, print screen, and the no-boot-disk prompt.

; INT 11h: AX = equipment word.
int11_equipment:
    push ds
    mov ax, BDA_SEG
    mov ds, ax
    mov ax, [BDA_EQUIPMENT]
    pop ds
    iret

; INT 12h: AX = conventional memory in KB.
int12_memory_size:
    push ds
    mov ax, BDA_SEG
    mov ds, ax
    mov ax, [BDA_MEMORY_KB]
    pop ds
    iret

; INT 15h: no system services on this machine: every function fails.
int15_system:
    sti
    mov ah, 0x86
    stc
    retf 2

; INT 17h: no printer is fitted: every function reports a time-out.
int17_printer:
    mov ah, 0x01
    iret

; INT 13h before the disk ROM takes over, and for drives nobody serves.
int13_no_disk:
    sti
    mov ah, 0x01
    stc
    retf 2

; INT 19h when no disk ROM is present.
int19_no_disk:
    int 0x18
    iret

; INT 18h: no bootable disk. Says so, waits for a key and tries to boot again.
int18_no_boot:
    sti
    push cs
    pop ds
    mov si, msg_no_boot
    call print_string
    xor ah, ah
    int 0x16
    int 0x19
    iret

msg_no_boot:
    db "No bootable disk", 13, 10, "Press a key to retry", 13, 10, 0

; print_string: teletype output of the NUL-terminated text at DS:SI.
print_string:
    push ax
    push bx
.next:
    lodsb
    or al, al
    jz .done
    mov ah, 0x0E
    mov bx, 0x0007
    int 0x10
    jmp .next
.done:
    pop bx
    pop ax
    ret

; INT 14h: serial ports by DX (COM1 only is fitted). AH=00h initialises from AL
; (bits 7-5 speed, 4-3 parity, 2 stop bits, 1-0 word length), 01h sends AL, 02h
; receives into AL, 03h reads the status; AH returns the line status, with bit 7 set
; on a time-out. A port that is not fitted leaves the registers as they were.
int14_serial:
    sti
    push bx
    push cx
    push dx
    push si
    push ds
    cmp dx, 3
    ja .done
    mov si, dx
    mov bx, BDA_SEG
    mov ds, bx
    mov bl, [BDA_COM_TIMEOUT + si]
    shl si, 1
    mov dx, [BDA_COM_BASE + si]
    or dx, dx
    jz .done
    cmp ah, 3
    ja .done
    je .status
    cmp ah, 1
    jb .init
    je .send
; AH=02h: receive
    push ax
    mov al, 0x01                    ; DTR
    add dx, UART_MCR
    out dx, al
    inc dx
    inc dx                          ; MSR
    mov ah, UART_MSR_DSR
    call serial_wait
    jc .receive_timeout
    dec dx                          ; LSR
    mov ah, UART_LSR_DR
    call serial_wait
    jc .receive_timeout
    mov ah, al
    and ah, 0x1E                    ; errors only
    sub dx, UART_LSR
    in al, dx
    pop bx
    jmp .done
.receive_timeout:
    pop ax
    mov ah, 0x80
    jmp .done
.init:
    push ax
    mov bl, al
    mov cl, 4
    shr bl, cl
    and bx, 0x0E                    ; speed index x 2
    add dx, UART_LCR
    mov al, 0x80                    ; divisor latch
    out dx, al
    sub dx, UART_LCR
    mov ax, [cs:serial_divisors + bx]
    out dx, al
    inc dx
    mov al, ah
    out dx, al
    pop ax
    and al, 0x1F
    add dx, UART_LCR - 1
    out dx, al
    sub dx, UART_LCR - UART_IER
    mov al, 0
    out dx, al                      ; no interrupts
    dec dx
    jmp .status
.send:
    mov cl, al
    add dx, UART_MCR
    mov al, 0x03                    ; DTR and RTS
    out dx, al
    add dx, UART_MSR - UART_MCR
    mov ah, UART_MSR_DSR | UART_MSR_CTS
    call serial_wait
    jc .send_timeout
    dec dx
    mov ah, UART_LSR_THRE
    call serial_wait
    jc .send_timeout
    sub dx, UART_LSR
    mov al, cl
    out dx, al
    mov ah, 0
    jmp .status_lsr
.send_timeout:
    mov al, cl
    mov ah, 0x80
    jmp .done
.status:
    add dx, UART_MSR
    in al, dx
    sub dx, UART_MSR
    xor ah, ah
.status_lsr:
    push ax
    add dx, UART_LSR
    in al, dx
    mov bl, al
    pop ax
    or ah, bl
.done:
    pop ds
    pop si
    pop dx
    pop cx
    pop bx
    iret

; serial_wait: polls port DX until all bits of AH are set in it (AL = the value);
; CF = 1 after the time-out of BL x 65,536 polls.
serial_wait:
    push bx
    push cx
.outer:
    xor cx, cx
.poll:
    in al, dx
    mov bh, al
    and bh, ah
    cmp bh, ah
    je .ready
    loop .poll
    dec bl
    jnz .outer
    pop cx
    pop bx
    stc
    ret
.ready:
    pop cx
    pop bx
    clc
    ret

serial_divisors:                    ; 110, 150, 300, 600, 1200, 2400, 4800, 9600 baud
    dw 1047, 768, 384, 192, 96, 48, 24, 12

; INT 05h: prints the text screen on the printer. The byte at 0050:0000 is 1 while
; printing, 0 after success and 0xFF after an error (always, with no printer).
int05_print_screen:
    sti
    push ax
    push bx
    push cx
    push dx
    push ds
    mov ax, 0x50
    mov ds, ax
    cmp byte [0], 1
    je .out
    mov byte [0], 1
    mov ah, 0x0F
    int 0x10                        ; AH = columns, BH = page
    mov cl, ah
    mov ah, 0x03
    int 0x10
    push dx                         ; the cursor, put back afterwards
    call .newline
    jnz .failed
    xor dx, dx
.row:
    mov ah, 0x02
    int 0x10
    mov ah, 0x08
    int 0x10
    or al, al
    jnz .print
    mov al, ' '
.print:
    call .char
    jnz .failed
    inc dl
    cmp dl, cl
    jb .row
    call .newline
    jnz .failed
    xor dl, dl
    inc dh
    cmp dh, 25
    jb .row
    mov byte [0], 0
    jmp .restore
.failed:
    mov byte [0], 0xFF
.restore:
    pop dx
    mov ah, 0x02
    int 0x10
.out:
    pop ds
    pop dx
    pop cx
    pop bx
    pop ax
    iret
.newline:
    mov al, 13
    call .char
    jnz .char_done
    mov al, 10
.char:                              ; ZF = 0 when the printer reports an error
    push dx
    xor dx, dx
    xor ah, ah
    int 0x17
    pop dx
    test ah, 0x29                   ; time-out, I/O error, out of paper
.char_done:
    ret
