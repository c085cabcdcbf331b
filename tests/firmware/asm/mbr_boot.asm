; Master boot record code for the hard-disk images the tests build: moves itself from
; 0000:7C00 to 0000:0600, finds the active partition, loads its first sector to
; 0000:7C00 through INT 13h and jumps to it with DL = the drive and DS:SI = the
; partition entry, as DOS boot sectors expect. The partition table (offset 446) and the
; signature are filled in by the test.
bits 16
cpu 8086
org 0x0600

PARTITION_TABLE equ 0x0600 + 446

start:
    cli
    xor ax, ax
    mov ss, ax
    mov sp, 0x7C00
    mov ds, ax
    mov es, ax
    sti
    cld
    mov si, 0x7C00
    mov di, 0x0600
    mov cx, 256
    rep movsw
    jmp 0x0000:relocated
relocated:
    mov si, PARTITION_TABLE
    mov cx, 4
.find:
    cmp byte [si], 0x80
    je .found
    add si, 16
    loop .find
    mov si, msg_no_partition
    jmp fail
.found:
    mov di, 5                       ; tries
.load:
    mov ax, 0x0201
    mov bx, 0x7C00
    mov dh, [si + 1]
    mov cx, [si + 2]
    int 0x13
    jnc .loaded
    xor ax, ax
    int 0x13
    dec di
    jnz .load
    mov si, msg_read_error
    jmp fail
.loaded:
    cmp word [0x7DFE], 0xAA55
    je .start
    mov si, msg_not_bootable
    jmp fail
.start:
    jmp 0x0000:0x7C00

fail:
    lodsb
    or al, al
    jz .halt
    mov ah, 0x0E
    mov bx, 0x0007
    int 0x10
    jmp fail
.halt:
    sti
    hlt
    jmp .halt

msg_no_partition: db "No active partition", 0
msg_read_error:   db "Partition read error", 0
msg_not_bootable: db "Partition not bootable", 0

%if ($ - $$) > 446
  %error boot code overlaps the partition table
%endif
    times 446 - ($ - $$) db 0
