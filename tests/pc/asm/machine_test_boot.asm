; Boot sector for the machine-interface tests: says so on row 4, then writes the
; text "WRITTEN BY THE GUEST" into sector 2 of its own drive through the disk
; controller's service port, reports the result on row 5 and idles.
bits 16
cpu 8086
org 0x7C00

start:
    xor ax, ax
    mov ds, ax
    mov es, ax
    mov [boot_drive], dl
    mov si, booted
    mov di, 4 * 160
    call print

    mov di, 0x8000              ; sector buffer: the marker, then zeros
    mov si, marker
    mov cx, marker_end - marker
    rep movsb
    mov cx, 512 - (marker_end - marker)
    xor al, al
    rep stosb

    mov ax, 0x0301              ; write 1 sector
    mov cx, 0x0002              ; cylinder 0, sector 2
    xor dh, dh                  ; head 0
    mov dl, [boot_drive]
    mov bx, 0x8000              ; from 0000:8000
    out 0xB1, al
    mov si, write_ok
    jnc .report
    mov si, write_failed
.report:
    mov di, 5 * 160
    call print
    sti
.idle:
    hlt
    jmp .idle

print:
    push es
    mov ax, 0xB800
    mov es, ax
.loop:
    lodsb
    test al, al
    jz .done
    mov ah, 0x07
    stosw
    jmp .loop
.done:
    pop es
    ret

boot_drive:   db 0
booted:       db "BOOT SECTOR OK", 0
write_ok:     db "WRITE OK", 0
write_failed: db "WRITE FAILED", 0
marker:       db "WRITTEN BY THE GUEST"
marker_end:

    times 510 - ($ - $$) db 0
    dw 0xAA55
