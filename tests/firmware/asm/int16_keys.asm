; INT 16h and keyboard conformance. Record 0 is AH=01h with nothing typed (ZF = 1);
; then, for every key the test types, one record:
;   AX = the key from AH=00h, SI = the same key as AH=01h saw it first,
;   BL = shift flags (AH=02h), BH = byte 0040:0018, CL = byte 0040:0071 (Ctrl+Break),
;   CH = byte 0050:0000 (print screen status), DX = AH=12h result.
; The program keeps waiting for keys; the test reads as many records as it typed keys.
%include "guest_boot.inc"

main:
    mov ah, 0x01
    int 0x16
    call record_regs
.next_key:
    mov ah, 0x01
    int 0x16
    jnz .key_waiting
    sti
    hlt
    jmp .next_key
.key_waiting:
    mov si, ax
    mov ah, 0x00
    int 0x16
    push ax
    mov ah, 0x02
    int 0x16
    mov bl, al
    mov bh, [0x418]
    mov cl, [0x471]
    mov ch, [0x500]
    mov ah, 0x12
    int 0x16
    mov dx, ax
    pop ax
    call record_regs
    jmp .next_key

%include "guest_end.inc"
