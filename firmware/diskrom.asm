; Disk-services ROM, mapped at FD80:0000. The system BIOS calls its entry at offset 3
; during POST; it takes over INT 13h (disk services) and INT 19h (bootstrap), both
; carried out by the paravirtual disk controller at ports 0xB0-0xB3: the controller
; reads the caller's registers and leaves its results in them, the carry included.
bits 16
cpu 8086
org 0

DISK_BOOT_PORT  equ 0xB0            ; write: boot load; read: 0xFF = booting a floppy
DISK_CMD_PORT   equ 0xB1            ; write: INT 13h function on the current registers
BOOT_ADDR       equ 0x7C00
BOOT_SIGNATURE  equ 0xAA55
VEC_DISK        equ 0x13 * 4
VEC_BOOT        equ 0x19 * 4
BDA_FLOPPY_STATUS equ 0x441         ; physical addresses in segment 0
BDA_HD_COUNT    equ 0x475

header:
    dw 0xAA55
    db rom_blocks
    jmp init

; init: far call from POST. Installs INT 13h and INT 19h and counts the hard disks.
init:
    push ax
    push cx
    push dx
    push ds
    xor ax, ax
    mov ds, ax
    mov word [VEC_DISK], int13_disk
    mov [VEC_DISK + 2], cs
    mov word [VEC_BOOT], int19_boot
    mov [VEC_BOOT + 2], cs
    mov ah, 0x08                    ; drive parameters of 80h: DL = hard disks
    mov dl, 0x80
    out DISK_CMD_PORT, al
    jnc .count
    mov dl, 0
.count:
    mov [BDA_HD_COUNT], dl
    pop ds
    pop dx
    pop cx
    pop ax
    retf

; INT 13h. Every function goes to the controller, which leaves its results in the
; registers and the carry; the diskette status byte follows each floppy call.
int13_disk:
    sti
    push bp
    mov bp, sp
    push dx                         ; [bp - 2]: the caller's drive in DL
    out DISK_CMD_PORT, al
    pushf
    test byte [bp - 2], 0x80
    jnz .return
    push ds
    push bx
    xor bx, bx
    mov ds, bx
    mov [BDA_FLOPPY_STATUS], ah
    pop bx
    pop ds
.return:
    popf
    mov sp, bp
    pop bp
    retf 2

; INT 19h: loads the boot drive's first sector to 0000:7C00 and jumps to it with DL
; = the drive. When that drive is empty or its sector lacks the boot signature the
; other drive (A: for C:, C: for A:) is tried, and then INT 18h reports the failure.
int19_boot:
    cli
    xor ax, ax
    mov ss, ax
    mov sp, BOOT_ADDR
    mov ds, ax
    mov es, ax
    sti
    out DISK_BOOT_PORT, al
    jc .other
    cmp al, 1
    jne .other
    cmp word [BOOT_ADDR + 510], BOOT_SIGNATURE
    je .start
.other:
    in al, DISK_BOOT_PORT
    mov dl, 0x80
    cmp al, 0xFF
    je .load
    mov dl, 0x00
.load:
    mov ax, 0x0201
    mov cx, 0x0001
    mov dh, 0
    mov bx, BOOT_ADDR
    int 0x13
    jc .none
    cmp word [BOOT_ADDR + 510], BOOT_SIGNATURE
    jne .none
.start:
    jmp 0x0000:BOOT_ADDR
.none:
    int 0x18
    jmp int19_boot

rom_used equ $ - $$
%if rom_used > 2048
  %error disk ROM is larger than 2,048 bytes
%endif
rom_blocks equ (rom_used + 511) / 512
    times rom_blocks * 512 - rom_used db 0
