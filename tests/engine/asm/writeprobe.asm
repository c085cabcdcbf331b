; WPROBE.COM: writes one changed sector to the hard disk through INT 13h and prints the
; BIOS's answer: "WRITE AH=hh CF=c". Sector 2 of track 0 (between the master boot record
; and the first partition) is read, inverted and written back, so a write that wrongly
; succeeds shows on the image.
        org 0x100

start:  mov ax, 0x0201          ; read one sector
        mov cx, 0x0002          ; cylinder 0, sector 2
        mov dx, 0x0080          ; head 0, drive C:
        mov bx, buffer
        int 0x13
        jc .readfailed
        mov si, buffer
        mov cx, 512
.invert: not byte [si]
        inc si
        loop .invert
        mov ax, 0x0301          ; write it back
        mov cx, 0x0002
        mov dx, 0x0080
        mov bx, buffer
        int 0x13
        mov bl, '0'
        adc bl, 0               ; CF as a digit
        mov [carry], bl
        mov al, ah
        shr al, 4
        call hexdigit
        mov [code], al
        mov al, ah
        and al, 0x0F
        call hexdigit
        mov [code + 1], al
        mov dx, result
        jmp .print
.readfailed:
        mov dx, readfailed
.print: mov ah, 0x09
        int 0x21
        mov ax, 0x4C00
        int 0x21

hexdigit:
        add al, '0'
        cmp al, '9'
        jbe .done
        add al, 'A' - '9' - 1
.done:  ret

result:     db 'WRITE AH='
code:       db '??'
            db ' CF='
carry:      db '?', 13, 10, '$'
readfailed: db 'READ FAILED', 13, 10, '$'
buffer:     times 512 db 0
