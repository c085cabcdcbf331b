; Master boot code for the C: listing tests: reads the sector at the cylinder/sector
; word and head byte the test patched in, writes 'Z' over the byte at the patched
; offset (the first letter of a root directory entry's name), writes the sector back
; through the disk controller's service port and says "RENAMED" (or "FAILED") on row 0.
; It fits below the partition table, which the test keeps.
bits 16
cpu 8086
org 0x7C00

    jmp short start
    nop
sector_cx:    dw 0              ; offset 3: CX of the sector (cylinder and sector)
sector_dh:    db 0              ; offset 5: its head
entry_offset: dw 0              ; offset 6: the byte within the sector to change

start:
    xor ax, ax
    mov ds, ax
    mov es, ax
    mov [drive], dl

    mov ax, 0x0201              ; read 1 sector to 0000:8000
    call transfer
    jc .failed
    mov bx, [entry_offset]
    mov byte [0x8000 + bx], 'Z'
    mov ax, 0x0301              ; write it back
    call transfer
    jc .failed
    mov si, renamed
    jmp .report
.failed:
    mov si, failed
.report:
    mov ax, 0xB800
    mov es, ax
    xor di, di
.print:
    lodsb
    test al, al
    jz .idle
    mov ah, 0x07
    stosw
    jmp .print
.idle:
    sti
    hlt
    jmp .idle

transfer:                       ; AX = function and count; carry set on failure
    mov cx, [sector_cx]
    mov dh, [sector_dh]
    mov dl, [drive]
    mov bx, 0x8000
    out 0xB1, al
    ret

drive:   db 0
renamed: db "RENAMED", 0
failed:  db "FAILED", 0

    times 446 - ($ - $$) db 0
