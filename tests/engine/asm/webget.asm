; WEBGET.COM URL: hands the command tail to the host through the bridge device at ports
; 0x2E0-0x2E2, waits for the answer and prints its first 240 bytes on one line: a NUL as
; "|", any other byte outside printable ASCII as ".". Prints WEBGET-FAILED when the
; exchange fails and WEBGET-ABSENT without the device.
        org 0x100
SHOWN   equ 240

start:  call bridge_begin
        jc .absent
        mov si, 0x81            ; the command tail
.skip:  lodsb
        cmp al, ' '
        je .skip
.send:  cmp al, ' '
        jbe .submit             ; ends at the CR (or a blank)
        out dx, al
        lodsb
        jmp .send
.submit: call bridge_submit
        jc .failed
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

%include "bridge_device.inc"

newline: db 13, 10, "$"
failed:  db "WEBGET-FAILED", 13, 10, "$"
absent:  db "WEBGET-ABSENT", 13, 10, "$"
