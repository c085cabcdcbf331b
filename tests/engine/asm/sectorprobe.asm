; SPROBE.COM: writes or reads one spare sector through INT 13h, below DOS, so that what
; it prints is what the disk holds now. The command tail is an operation and a drive:
;   WA / WC  writes MARKER into the sector of A: or C:, prints "WRITTEN"
;   RA / RC  reads the sector, prints "SECTOR " and its first 8 bytes in hex
; A failure prints "FAILED AH=hh". A: uses its last sector (cylinder 79, head 1, sector
; 18 of a 1.44 MB floppy), C: sector 2 of track 0 (between the master boot record and the
; first partition). Each call is tried three times, as the first one after a floppy
; change reports the change.
        org 0x100
TAIL    equ 0x82                    ; first character after the program name's blank
TRIES   equ 3

start:  mov al, [TAIL + 1]
        and al, 0xDF                ; upper case
        mov cx, 0x0002              ; C: cylinder 0, sector 2
        mov dx, 0x0080              ; head 0, drive 80h
        cmp al, 'C'
        je .drive
        mov cx, 0x4F12              ; A: cylinder 79, sector 18
        mov dx, 0x0100              ; head 1, drive 0
.drive: mov [chs], cx
        mov [drive], dx
        mov al, [TAIL]
        and al, 0xDF
        cmp al, 'W'
        je write

read:   mov ax, 0x0201
        call disk
        jc failed
        mov si, buffer
        mov di, hex
        mov cx, 8
.byte:  lodsb
        mov ah, al
        shr al, 4
        call hexdigit
        stosb
        mov al, ah
        and al, 0x0F
        call hexdigit
        stosb
        loop .byte
        mov dx, sector
        jmp print

write:  mov si, marker
        mov di, buffer
        mov cx, 8
        rep movsb
        mov ax, 0x0301
        call disk
        jc failed
        mov dx, written
        jmp print

failed: mov al, ah
        shr al, 4
        call hexdigit
        mov [code], al
        mov al, ah
        and al, 0x0F
        call hexdigit
        mov [code + 1], al
        mov dx, failure
print:  mov ah, 0x09
        int 0x21
        mov ax, 0x4C00
        int 0x21

; AX = the INT 13h function and count, on the sector picked above; CF and AH as the
; BIOS answered the last try.
disk:   mov byte [tries], TRIES
        mov [function], ax
.again: mov ax, [function]
        mov cx, [chs]
        mov dx, [drive]
        mov bx, buffer
        int 0x13
        jnc .done
        dec byte [tries]
        jnz .again
        stc
.done:  ret

hexdigit:
        add al, '0'
        cmp al, '9'
        jbe .done
        add al, 'A' - '9' - 1
.done:  ret

marker:  db 'OXFRESH!'
written: db 'WRITTEN', 13, 10, '$'
sector:  db 'SECTOR '
hex:     times 16 db '?'
         db 13, 10, '$'
failure: db 'FAILED AH='
code:    db '??', 13, 10, '$'
chs:     dw 0
drive:   dw 0
tries:   db 0
function: dw 0
buffer:  times 512 db 0
