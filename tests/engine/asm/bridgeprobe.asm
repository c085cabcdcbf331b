; BPROBE.COM: one exchange with the bridge device at ports 0x2E0-0x2E2. Checks the
; signature, submits the request "oxb:probe", waits until the reply is ready (or the
; exchange failed) and prints the reply, which follows a two-byte length.
        org 0x100

start:  call bridge_begin
        jc .absent
        mov si, request
.send:  lodsb
        or al, al
        jz .submit
        out dx, al
        jmp .send
.submit: call bridge_submit
        jc .failed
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

%include "bridge_device.inc"

request: db "oxb:probe", 0
newline: db 13, 10, "$"
failed:  db "BRIDGE-FAILED", 13, 10, "$"
absent:  db "BRIDGE-ABSENT", 13, 10, "$"
