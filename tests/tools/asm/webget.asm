; WEBGET.COM URL: hands the command tail to the host through the bridge device at ports
; 0x2E0-0x2E2, waits for the answer and prints its first 240 bytes on one line: a NUL as
; "|", any other byte outside printable ASCII as ".". Prints WEBGET-FAILED when the
; exchange fails and WEBGET-ABSENT without the device.
        org 0x100
CONTROL equ 0x2E0
STATE   equ 0x2E1
DATA    equ 0x2E2
READY   equ 2
FAILED  equ 3
SHOWN   equ 240

start:  mov dx, CONTROL
        in al, dx
        cmp al, 0xD1
        jne .absent
        xor al, al              ; a new exchange
        out dx, al
        mov si, 0x81            ; the command tail
        mov dx, DATA
.skip:  lodsb
        cmp al, ' '
        je .skip
.send:  cmp al, ' '
        jbe .submit             ; ends at the CR (or a blank)
        out dx, al
        lodsb
        jmp .send
.submit: mov dx, CONTROL
        mov al, 1
        out dx, al
        mov dx, STATE
.wait:  in al, dx
        cmp al, FAILED
        je .failed
        cmp al, READY
        jne .wait
        mov dx, DATA
        in al, dx
        mov cl, al
        in al, dx
        mov ch, al
        cmp cx, SHOWN
        jbe .show
        mov cx, SHOWN
.show:  jcxz .done
        mov dx, DATA
        in al, dx
        mov dl, '|'
        or al, al
        jz .put
        mov dl, '.'
        cmp al, 0x20
        jb .put
        cmp al, 0x7E
        ja .put
        mov dl, al
.put:   mov ah, 0x02
        int 0x21
        dec cx
        jmp .show
.done:  mov dx, newline
        jmp .print
.failed: mov dx, failed
        jmp .print
.absent: mov dx, absent
.print: mov ah, 0x09
        int 0x21
        int 0x20

newline: db 13, 10, "$"
failed:  db "WEBGET-FAILED", 13, 10, "$"
absent:  db "WEBGET-ABSENT", 13, 10, "$"
