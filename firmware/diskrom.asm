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
VEC_DISKETTE_PARAMS equ 0x1E * 4
BDA_FLOPPY_STATUS equ 0x441         ; physical addresses in segment 0
BDA_HD_COUNT    equ 0x475
FLOPPY_DRIVES   equ 2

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

; INT 13h. Results come back in the registers and the carry; the diskette status byte
; follows each floppy call.
int13_disk:
    sti
    push bp
    mov bp, sp
    push dx                         ; [bp - 2]: the caller's drive in DL
    cmp ah, 0x08
    je .parameters
    cmp ah, 0x15
    je .disk_type
    cmp ah, 0x16
    je .change_line
    cmp ah, 0x17
    je .set_type
    test dl, 0x80
    jz .controller
    push si
    mov si, hd_housekeeping
.housekeeping_next:
    cmp ah, [cs:si]
    je .housekeeping_found
    inc si
    cmp si, hd_housekeeping_end
    jb .housekeeping_next
    pop si
.controller:
    out DISK_CMD_PORT, al
.result:
    pushf
    test byte [bp - 2], 0x80
    jnz .no_floppy_status
    push ds
    push bx
    xor bx, bx
    mov ds, bx
    mov [BDA_FLOPPY_STATUS], ah
    pop bx
    pop ds
.no_floppy_status:
    popf
.return:
    mov sp, bp
    pop bp
    retf 2

; AH=08h: a floppy drive reports its own type (1.44 MB) whatever disk is in it;
; hard disks report the geometry of their image.
.parameters:
    test dl, 0x80
    jnz .hd_parameters
    cmp dl, FLOPPY_DRIVES
    jae .bad_command
    xor ax, ax
    mov bx, 0x0004                  ; drive type 4: 1.44 MB
    mov cx, (79 << 8) | 18          ; last cylinder, sectors per track
    mov dx, (1 << 8) | FLOPPY_DRIVES    ; last head, drives
    push ds
    mov ds, ax
    les di, [VEC_DISKETTE_PARAMS]
    pop ds
    jmp .result                     ; CF = 0 from the XOR
.hd_parameters:
    out DISK_CMD_PORT, al
    jnc .result
    push ds                         ; no such disk: DL still counts the hard disks
    push ax
    xor ax, ax
    mov ds, ax
    mov dl, [BDA_HD_COUNT]
    pop ax
    pop ds
    stc
    jmp .result

; AH=15h: floppies without change line (AH = 1), hard disks with their sector count
; in CX:DX (AH = 3), AH = 0 for a drive that is not there.
.disk_type:
    test dl, 0x80
    jnz .hd_type
    mov ah, 0
    cmp dl, FLOPPY_DRIVES
    jae .return                     ; CF = 0 from the compare
    mov ah, 1
    clc
    jmp .return
.hd_type:
    push bx
    mov ah, 0x08
    out DISK_CMD_PORT, al
    jc .hd_absent
    mov al, cl
    and al, 0x3F                    ; sectors per track
    mov bl, dh
    inc bl                          ; heads
    mul bl
    mov bx, ax                      ; sectors per cylinder
    mov al, cl
    rol al, 1
    rol al, 1
    and al, 3
    mov ah, al
    mov al, ch
    inc ax                          ; cylinders
    mul bx
    mov cx, dx
    mov dx, ax
    pop bx
    mov ah, 3
    clc
    jmp .return
.hd_absent:
    pop bx
    mov dx, [bp - 2]
    xor ah, ah                      ; CF = 0
    jmp .return

; AH=16h: without a change line every disk may have changed.
.change_line:
    mov ah, 0x06
    stc
    jmp .result

; AH=17h: any media type is accepted on the two floppy drives.
.set_type:
    cmp dl, FLOPPY_DRIVES
    jae .bad_command
    mov ah, 0
    clc
    jmp .result

; Seek, recalibrate, reset and test functions of a hard disk have nothing to do;
; they succeed on a drive that exists.
.housekeeping_found:
    pop si
    push ds
    push ax
    xor ax, ax
    mov ds, ax
    mov al, dl
    and al, 0x7F
    cmp al, [BDA_HD_COUNT]
    pop ax
    pop ds
    jae .bad_command
    mov ah, 0
    clc
    jmp .return
.bad_command:
    mov ah, 0x01
    stc
    jmp .result

hd_housekeeping:
    db 0x09, 0x0C, 0x0D, 0x10, 0x11, 0x14
hd_housekeeping_end:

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
