; Timer services: the system tick (IRQ 0), the time of day (INT 1Ah) and delays timed by
; the interval timer, which work with interrupts off and at any processor speed.

; INT 08h, IRQ 0 at 18.2 Hz: counts ticks since midnight, runs the diskette motor
; timeout, calls the user hook INT 1Ch and ends the interrupt.
int08_timer:
    push ax
    push ds
    mov ax, BDA_SEG
    mov ds, ax
    add word [BDA_TICKS], 1
    adc word [BDA_TICKS + 2], 0
    cmp word [BDA_TICKS + 2], TICKS_PER_DAY >> 16
    jb .motor
    cmp word [BDA_TICKS], TICKS_PER_DAY & 0xFFFF
    jb .motor
    xor ax, ax
    mov [BDA_TICKS], ax
    mov [BDA_TICKS + 2], ax
    mov byte [BDA_MIDNIGHT], 1
.motor:
    cmp byte [BDA_MOTOR_COUNT], 0
    je .hook
    dec byte [BDA_MOTOR_COUNT]
    jnz .hook
    and byte [BDA_MOTOR_STATUS], 0xF0
.hook:
    int 0x1C
    mov al, PIC_EOI
    out PIC_CMD, al
    pop ds
    pop ax
    iret

; INT 1Ah: AH=00 reads the tick count into CX:DX with the midnight flag in AL (the flag
; is cleared), AH=01 sets it from CX:DX. There is no real-time clock: every other
; function fails with the carry set and the registers as they were.
int1a_clock:
    sti
    push ds
    push bx
    mov bx, BDA_SEG
    mov ds, bx
    cmp ah, 1
    ja .no_clock
    cli
    je .set
    mov al, 0
    xchg al, [BDA_MIDNIGHT]
    mov dx, [BDA_TICKS]
    mov cx, [BDA_TICKS + 2]
    jmp .ok
.set:
    mov [BDA_TICKS], dx
    mov [BDA_TICKS + 2], cx
    mov byte [BDA_MIDNIGHT], 0
.ok:
    sti
    pop bx
    pop ds
    clc
    retf 2
.no_clock:
    pop bx
    pop ds
    stc
    retf 2

; pit_count -> AX = channel 0's count, latched.
pit_count:
    mov al, 0x00                    ; counter latch, channel 0
    out PIT_CTRL, al
    in al, PIT_CH0
    mov ah, al
    in al, PIT_CH0
    xchg al, ah
    ret

; delay_ms: waits CX milliseconds (0 = none) by watching channel 0 count down. Gives up
; when the count stops moving (a program left the channel stopped).
delay_ms:
    jcxz .done
    push ax
    push bx
    push dx
    push si
    call pit_count
    mov bx, ax                      ; previous count
    xor dx, dx                      ; ticks of the current millisecond
    xor si, si                      ; polls without movement
.poll:
    call pit_count
    sub bx, ax                      ; elapsed = previous - current (mod 65536)
    jz .still
    xor si, si
    add dx, bx
    mov bx, ax
    cmp dx, PIT_TICKS_PER_MS
    jb .poll
    sub dx, PIT_TICKS_PER_MS
    loop .poll
    jmp .stuck
.still:
    mov bx, ax
    dec si
    jnz .poll
.stuck:
    pop si
    pop dx
    pop bx
    pop ax
.done:
    ret

; beep: sounds the speaker at BX timer counts per cycle (1,193,181 / Hz) for CX ms.
beep:
    push ax
    mov al, 0xB6                    ; channel 2, low then high byte, square wave
    out PIT_CTRL, al
    mov al, bl
    out PIT_CH2, al
    mov al, bh
    out PIT_CH2, al
    in al, PPI_B
    push ax
    or al, PPI_B_SPK_GATE | PPI_B_SPK_DATA
    out PPI_B, al
    call delay_ms
    pop ax
    and al, ~(PPI_B_SPK_GATE | PPI_B_SPK_DATA) & 0xFF
    out PPI_B, al
    pop ax
    ret
