; INT 16h gate: before a "key available?" call (AH = 01h or 11h) goes on to the BIOS,
; the engine is asked whether the guest only waits for a key; when it says so, the
; guest waits for the next interrupt (timer tick, key, any device) in HLT instead of
; polling at full speed. Every call then goes on to the handler it replaced. The
; engine places it on top of conventional memory and fills in `previous`.
        bits 16
        org 0

IDLE_PORT       equ 0x2E5       ; in: 1 when the guest only waits

        jmp short entry
signature:
        db 'OXIG'
previous:
        dd 0

entry:
        cmp ah, 0x01            ; key available?
        je ask
        cmp ah, 0x11            ; extended key available?
        je ask
chain:
        jmp far [cs:previous]

ask:
        push ax
        push dx
        mov dx, IDLE_PORT
        in al, dx
        pop dx
        test al, 1
        pop ax
        jz chain
        sti
        hlt
        jmp chain
