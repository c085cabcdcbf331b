; KEYDELAY.COM: a compiled Pascal "for I := 1 to 1000 do begin Delay(1); if KeyPressed
; then Break end", I a local variable on a stack segment of its own. Delay counts a loop
; as the Pascal run-time library does, DELAY_COUNT times per millisecond: 1 ms on the
; 80286 profile (1.5 million instructions per second), less on the faster ones. Writes to
; MARK_PORT when the wait starts and when it ends, so a test can time it on the guest's
; clock; a key ends it early.
        org 0x100
MARK_PORT   equ 0x2EF
COUNT       equ 1000
DELAY_COUNT equ 300                 ; loops of delayloop (5 instructions) per millisecond
STACK       equ 0x1000              ; paragraphs from the program's segment to its stack
BIOS_DATA   equ 0x40

start:  mov ax, cs
        add ax, STACK
        mov [oldss], ss
        mov [oldsp], sp
        cli
        mov ss, ax
        mov sp, 0xFFFE
        sti
        push bp
        mov bp, sp
        sub sp, 2
        mov word [bp - 2], COUNT
        mov dx, MARK_PORT
        out dx, al
.again: mov ax, 1
        push ax
        call delay
        call keypressed
        or al, al
        jnz .key
        dec word [bp - 2]
        jnz .again
        jmp .done
.key:   xor ah, ah                  ; take the key
        int 0x16
.done:  mov dx, MARK_PORT
        out dx, al
        mov sp, bp
        pop bp
        cli
        mov ss, [oldss]
        mov sp, [oldsp]
        sti
        ret

; delay(ms): the word on the stack, taken off on return.
delay:  push bp
        mov bp, sp
        mov cx, [bp + 4]
        jcxz .done
        mov ax, BIOS_DATA
        mov es, ax
        xor di, di
        mov bl, [es:di]
.ms:    mov ax, DELAY_COUNT
        xor dx, dx
        call delayloop
        loop .ms
.done:  pop bp
        ret 2

; Counts DX:AX down until it runs out or the byte at ES:DI differs from BL.
delayloop:
.next:  sub ax, 1
        sbb dx, 0
        jc .done
        cmp bl, [es:di]
        je .next
.done:  ret

; AL = 1 when a key is waiting.
keypressed:
        mov ah, 0x01
        int 0x16
        mov al, 0
        jz .done
        mov al, 1
.done:  ret

oldss:      dw 0
oldsp:      dw 0
