; Power-on self test: brings the machine up after a reset or Ctrl+Alt+Del and boots.
; A warm boot (0x1234 at 0040:0072) skips clearing low memory; everything else is done
; again. Memory itself is not tested: it starts as a pseudo-random pattern and keeps
; its contents across a reset, so only the areas the BIOS owns are cleared.

POST_STACK      equ 0x7C00          ; below the boot sector, in segment 0
KBD_HOLD_MS     equ 20              ; keyboard clock held low for its reset
KBD_ANSWER_MS   equ 50              ; how long the self-test answer may take
POST_BEEP_MS    equ 100
POST_BEEP_COUNT equ 1193            ; 1 kHz

post_entry:
    cli
    cld
    xor ax, ax
    mov ss, ax
    mov sp, POST_STACK
    mov ds, ax
    mov es, ax
    mov bx, [0x400 + BDA_RESET_FLAG]
    cmp bx, WARM_BOOT_MAGIC
    je .vectors
    xor di, di                      ; cold: vector table, BIOS data, 0x500-0x5FF
    mov cx, 0x600 / 2
    rep stosw
.vectors:
    mov [0x400 + BDA_RESET_FLAG], ax
    xor di, di
    mov si, bios_vectors
    mov cx, 32
.vector:
    cs lodsw
    stosw
    mov ax, cs
    stosw
    loop .vector
    xor ax, ax
    mov [0x1F * 4], ax              ; no table for characters 0x80-0xFF yet
    mov [0x1F * 4 + 2], ax
    mov cx, (256 - 32) * 2          ; all others empty (so no mouse driver at 0x33)
    rep stosw

    mov ax, BDA_SEG
    mov ds, ax
    mov word [BDA_COM_BASE], COM1_BASE
    mov word [BDA_EQUIPMENT], 0x0261    ; two floppies, 80x25 colour, one serial port
    mov word [BDA_MEMORY_KB], 640
    mov ax, BDA_KB_BUFFER
    mov [BDA_KB_HEAD], ax
    mov [BDA_KB_TAIL], ax
    mov [BDA_KB_START], ax
    mov word [BDA_KB_END], BDA_KB_BUFFER_END
    xor ax, ax
    mov [BDA_KB_FLAGS], ax          ; and BDA_KB_FLAGS2
    mov [BDA_KB_ALT_NUM], al
    mov [BDA_MOTOR_STATUS], al
    mov [BDA_MOTOR_COUNT], ax       ; and BDA_FLOPPY_STATUS
    mov [BDA_TICKS], ax
    mov [BDA_TICKS + 2], ax
    mov [BDA_MIDNIGHT], ax          ; and BDA_BREAK
    mov [BDA_HD_COUNT], al
    mov byte [BDA_COM_TIMEOUT], 1

    mov al, 0x13                    ; ICW1: edge triggered, single, ICW4 follows
    out PIC_CMD, al
    mov al, 0x08                    ; ICW2: IRQ 0-7 on vectors 8-15
    out PIC_DATA, al
    mov al, 0x09                    ; ICW4: buffered, 8086 mode
    out PIC_DATA, al
    mov al, 0xFF
    out PIC_DATA, al
    mov cx, 8                       ; end whatever was in service before the reset
    mov al, PIC_EOI
.eoi:
    out PIC_CMD, al
    loop .eoi

    mov al, 0x36                    ; channel 0: low then high byte, square wave
    out PIT_CTRL, al
    xor al, al                      ; count 65,536: 18.2 Hz
    out PIT_CH0, al
    out PIT_CH0, al
    out 0x0D, al                    ; DMA master clear

    mov dx, COM1_BASE + UART_IER    ; serial port quiet until a driver wants it
    out dx, al
    mov dx, COM1_BASE + UART_MCR
    out dx, al

    mov ax, 0x0003
    int 0x10

    mov al, PPI_B_SW_HIGH           ; hold the keyboard clock low: keyboard reset
    out PPI_B, al
    mov cx, KBD_HOLD_MS
    call delay_ms
    mov al, PPI_B_SW_HIGH | PPI_B_KBD_CLK
    out PPI_B, al
    mov bx, KBD_ANSWER_MS
.kbd_wait:
    mov al, PIC_READ_IRR
    out PIC_CMD, al
    in al, PIC_CMD
    test al, 0x02
    jnz .kbd_answer
    mov cx, 1
    call delay_ms
    dec bx
    jnz .kbd_wait
    jmp .kbd_done
.kbd_answer:
    in al, KBD_DATA                 ; 0xAA: self test passed
    mov al, PPI_B_SW_HIGH | PPI_B_KBD_CLK | PPI_B_KBD_ACK
    out PPI_B, al
    mov al, PPI_B_SW_HIGH | PPI_B_KBD_CLK
    out PPI_B, al
.kbd_done:

    mov bx, POST_BEEP_COUNT
    mov cx, POST_BEEP_MS
    call beep

    mov al, PIC_MASK_RUN
    out PIC_DATA, al
    sti

    mov ax, DISKROM_SEG             ; disk services and boot come from the disk ROM
    mov es, ax
    cmp word [es:0], 0xAA55
    jne .boot
    call DISKROM_SEG:0x0003
.boot:
    int 0x19
    int 0x18
    jmp .boot

; Vectors 0x00-0x1F, all in this segment.
bios_vectors:
    dw bios_iret, bios_iret, bios_iret, bios_iret           ; 00-03
    dw bios_iret, int05_print_screen, bios_iret, bios_iret  ; 04-07
    dw int08_timer, int09_keyboard, bios_iret, bios_iret    ; 08-0B: IRQ 0-3
    dw bios_iret, bios_iret, bios_iret, bios_iret           ; 0C-0F: IRQ 4-7
    dw int10_video, int11_equipment, int12_memory_size, int13_no_disk
    dw int14_serial, int15_system, int16_keyboard, int17_printer
    dw int18_no_boot, int19_no_disk, int1a_clock, bios_iret ; 1B: Ctrl+Break hook
    dw bios_iret, video_params, diskette_params, 0          ; 1C: tick hook

bios_iret:
    iret
