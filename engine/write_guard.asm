; INT 13h guard for the hard disk: a write, format or extended write to a drive that the
; engine reports read-only fails with AH = 03h (write protected), CF = 1, as on a
; write-protected drive; every other call goes on to the handler it replaced. The engine
; places it at the top of conventional memory and fills in `previous`.
        bits 16
        org 0

GUARD_PORT      equ 0x2E4       ; out: the drive (DL); in: 1 when it is read-only

        jmp short entry
signature:
        db 'OXWG'
previous:
        dd 0

entry:
        cmp ah, 0x03            ; write sectors
        je check
        cmp ah, 0x05            ; format track
        je check
        cmp ah, 0x0B            ; write long
        je check
        cmp ah, 0x43            ; extended write
        je check
chain:
        jmp far [cs:previous]

check:
        push ax
        push dx
        mov al, dl
        mov dx, GUARD_PORT
        out dx, al
        in al, dx
        pop dx
        test al, 1
        pop ax
        jz chain
        mov ax, 0x0300
        sti
        stc
        retf 2
