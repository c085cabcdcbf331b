; BPROBE.COM: one exchange with the bridge device at ports 0x2E0-0x2E2. Checks the
; signature, submits the request "oxb:probe", waits until the reply is ready (or the
; exchange failed) and prints the reply, which follows a two-byte length.
        org 0x100
CONTROL equ 0x2E0
STATE   equ 0x2E1
DATA    equ 0x2E2
READY   equ 2
FAILED  equ 3

start:  mov dx, CONTROL
        in al, dx
        cmp al, 0xD1
        jne .absent
        xor al, al              ; a new exchange
        out dx, al
        mov si, request
        mov dx, DATA
.send:  lodsb
        or al, al
        jz .submit
        out dx, al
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
.show:  jcxz .done
        mov dx, DATA
        in al, dx
        mov dl, al
        mov ah, 0x02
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

request: db "oxb:probe", 0
newline: db 13, 10, "$"
failed:  db "BRIDGE-FAILED", 13, 10, "$"
absent:  db "BRIDGE-ABSENT", 13, 10, "$"
