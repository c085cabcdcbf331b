; System ROM for the machine-interface tests (8,192 bytes at F000:E000).
; Brings up the interrupt controller, interval timer, speaker, CGA text mode and the
; serial port, then boots sector 1 of the boot drive through the disk controller's
; boot port. Its interrupt handlers record what arrives:
;   0x0500 word  timer interrupts          row 3: tick count in hex
;   0x0502 word  scan codes received       row 1: scan codes in hex
;   0x0504 word  serial bytes received     row 2: serial bytes in hex
bits 16
cpu 8086
org 0xE000

TICKS        equ 0x0500
KEY_COUNT    equ 0x0502
SERIAL_COUNT equ 0x0504
SPEAKER_TICKS equ 9            ; speaker on for the first half second

PIC_CMD      equ 0x20
PIC_DATA     equ 0x21
PIT_CH0      equ 0x40
PIT_CH2      equ 0x42
PIT_MODE     equ 0x43
PPI_A        equ 0x60
PPI_B        equ 0x61
CRTC_INDEX   equ 0x3D4
CRTC_DATA    equ 0x3D5
CGA_MODE     equ 0x3D8
CGA_COLOR    equ 0x3D9
COM1         equ 0x3F8
DISK_BOOT    equ 0xB0

start:
    cli
    xor ax, ax
    mov ss, ax
    mov sp, 0x7000
    mov ds, ax
    mov es, ax
    cld
    mov di, 0x0500              ; clear the record area
    mov cx, 128
    rep stosw

    mov word [8*4], timer_isr
    mov word [8*4+2], cs
    mov word [9*4], keyboard_isr
    mov word [9*4+2], cs
    mov word [0x0C*4], serial_isr
    mov word [0x0C*4+2], cs

    mov al, 0x13                ; ICW1: edge triggered, single, ICW4 follows
    out PIC_CMD, al
    mov al, 0x08                ; ICW2: vectors 8-15
    out PIC_DATA, al
    mov al, 0x01                ; ICW4: 8086 mode
    out PIC_DATA, al
    mov al, 0xEC                ; unmask lines 0, 1 and 4
    out PIC_DATA, al

    mov al, 0x36                ; channel 0, both bytes, mode 3
    out PIT_MODE, al
    xor al, al
    out PIT_CH0, al             ; count 0 = 65,536: 18.2 Hz
    out PIT_CH0, al
    mov al, 0xB6                ; channel 2, both bytes, mode 3
    out PIT_MODE, al
    mov ax, 1193                ; about 1,000 Hz
    out PIT_CH2, al
    mov al, ah
    out PIT_CH2, al
    mov al, 0x03                ; timer 2 gate and speaker data on
    out PPI_B, al

    call video_init
    mov si, banner
    xor di, di
    call print

    call serial_init

    sti
    out DISK_BOOT, al           ; sector 1 of the boot drive to 0000:7C00, DL = drive
    jc .no_boot
    jmp 0x0000:0x7C00
.no_boot:
    mov si, no_boot
    mov di, 4 * 160
    call print
.idle:
    hlt
    jmp .idle

video_init:
    mov si, crtc_values
    xor bl, bl
.next:
    mov dx, CRTC_INDEX
    mov al, bl
    out dx, al
    inc dx
    cs lodsb                    ; the table lives in the ROM's segment
    out dx, al
    inc bl
    cmp bl, 16
    jb .next
    mov dx, CGA_COLOR
    mov al, 0x30
    out dx, al
    mov dx, CGA_MODE
    mov al, 0x09                ; 80 x 25 text, video on
    out dx, al
    push es
    mov ax, 0xB800              ; clear the screen: spaces, light grey on black
    mov es, ax
    xor di, di
    mov ax, 0x0720
    mov cx, 2000
    rep stosw
    pop es
    ret

serial_init:
    mov dx, COM1 + 3
    mov al, 0x80                ; divisor latch
    out dx, al
    mov dx, COM1
    mov al, 0x60                ; 1,200 baud
    out dx, al
    inc dx
    xor al, al
    out dx, al
    mov dx, COM1 + 3
    mov al, 0x02                ; 7 data bits, no parity, 1 stop bit
    out dx, al
    mov dx, COM1 + 1
    mov al, 0x01                ; interrupt on received data
    out dx, al
    mov dx, COM1 + 4
    mov al, 0x0B                ; DTR, RTS, OUT2: the mouse answers 'M'
    out dx, al
    ret

; Prints the NUL-terminated string at CS:SI to video memory offset DI.
print:
    push es
    mov ax, 0xB800
    mov es, ax
.loop:
    cs lodsb
    test al, al
    jz .done
    mov ah, 0x07
    stosw
    jmp .loop
.done:
    pop es
    ret

; Writes AL as two hex digits at video memory offset DI (DI advances by 4).
print_hex_byte:
    push es
    push bx
    mov bx, 0xB800
    mov es, bx
    mov bl, al
    mov cl, 4
    shr al, cl
    call .digit
    mov al, bl
    and al, 0x0F
    call .digit
    pop bx
    pop es
    ret
.digit:
    add al, '0'
    cmp al, '9'
    jbe .store
    add al, 'A' - '0' - 10
.store:
    mov ah, 0x07
    stosw
    ret

timer_isr:
    push ax
    push cx
    push di
    push ds
    xor ax, ax
    mov ds, ax
    inc word [TICKS]
    cmp word [TICKS], SPEAKER_TICKS
    jne .show
    in al, PPI_B                ; silence the speaker
    and al, 0xFC
    out PPI_B, al
.show:
    mov di, 3 * 160
    mov al, [TICKS + 1]
    call print_hex_byte
    mov al, [TICKS]
    call print_hex_byte
    mov al, 0x20
    out PIC_CMD, al
    pop ds
    pop di
    pop cx
    pop ax
    iret

keyboard_isr:
    push ax
    push cx
    push di
    push ds
    xor ax, ax
    mov ds, ax
    in al, PPI_A
    push ax
    in al, PPI_B                ; acknowledge: pulse port B bit 7
    or al, 0x80
    out PPI_B, al
    and al, 0x7F
    out PPI_B, al
    pop ax
    mov di, [KEY_COUNT]
    and di, 0x1F
    shl di, 1
    shl di, 1
    add di, 1 * 160
    call print_hex_byte
    inc word [KEY_COUNT]
    mov al, 0x20
    out PIC_CMD, al
    pop ds
    pop di
    pop cx
    pop ax
    iret

serial_isr:
    push ax
    push cx
    push dx
    push di
    push ds
    xor ax, ax
    mov ds, ax
.more:
    mov dx, COM1 + 5            ; line status: data ready?
    in al, dx
    test al, 0x01
    jz .done
    mov dx, COM1
    in al, dx
    mov di, [SERIAL_COUNT]
    and di, 0x1F
    shl di, 1
    shl di, 1
    add di, 2 * 160
    call print_hex_byte
    inc word [SERIAL_COUNT]
    jmp .more
.done:
    mov al, 0x20
    out PIC_CMD, al
    pop ds
    pop di
    pop dx
    pop cx
    pop ax
    iret

banner:      db "MACHINE TEST ROM", 0
no_boot:     db "NO BOOT DISK", 0
crtc_values: db 0x71, 0x50, 0x5A, 0x0A, 0x1F, 0x06, 0x19, 0x1C, 0x02, 0x07, 0x06, 0x07, 0, 0, 0, 0

    times 0x1FF0 - ($ - $$) db 0xFF
reset_vector:
    jmp 0xF000:start
    times 0x1FFE - ($ - $$) db 0xFF
    db 0xFE, 0x00               ; model byte, checksum filler
