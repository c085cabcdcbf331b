; INT 13h conformance. Drives as the test mounts them: A: this program on a 1.44 MB
; image, B: a 360 KB image mounted read-only, C: a hard disk of 4 cylinders (16 heads,
; 63 sectors) whose first sector starts with "HD". One record per step, in order:
;  0  AH=00 reset A:
;  1  AH=08 A:            2  AH=08 B:            3  AH=08 drive 2
;  4  AH=08 80h           5  AH=08 81h
;  6  AH=15 A:            7  AH=15 drive 2       8  AH=15 80h       9  AH=15 81h
; 10  AH=02 A: CHS 0/0/2 into the buffer        11  data: SI = first buffer word
; 12  AH=02 sector 0     13  AH=01 A:           14  data: AL = byte 0040:0041
; 15  AH=03 B: (read-only)                      16  AH=02 drive 2
; 17  AH=02 80h CHS 0/0/1                       18  data: SI = first buffer word
; 19  AH=41h 80h         20  AH=0Ch 80h         21  AH=10h 81h
; 22  AH=16h A:          23  AH=17h A:          24  AH=18h A:
; 25  AH=02 B: 3 sectors from the last one (39/1/9)
; 26  data: AL = 0040:0075 (hard disks), AH = 0040:0074 (last hard-disk status)
; 27  AH=03 A: CHS 1/1/1 from the buffer filled with "FW" words
%include "guest_boot.inc"

BUFFER equ 0x8000

main:
    mov ah, 0x00
    mov dl, 0x00
    call disk_and_record

    mov dl, 0x00
    call parameters
    mov dl, 0x01
    call parameters
    mov dl, 0x02
    call parameters
    mov dl, 0x80
    call parameters
    mov dl, 0x81
    call parameters

    mov dl, 0x00
    call disk_type
    mov dl, 0x02
    call disk_type
    mov dl, 0x80
    call disk_type
    mov dl, 0x81
    call disk_type

    mov ax, 0x0201
    mov cx, 0x0002
    mov dx, 0x0000
    call read_and_record
    call record_buffer

    mov ax, 0x0201
    mov cx, 0x0000                  ; sector 0 does not exist
    mov dx, 0x0000
    call read_and_record
    mov ah, 0x01
    mov dl, 0x00
    call disk_and_record
    xor ax, ax
    mov es, ax
    mov al, [0x441]
    call record_regs

    mov ax, 0x0301
    mov cx, 0x0001
    mov dx, 0x0001
    call read_and_record
    mov ax, 0x0201
    mov cx, 0x0001
    mov dx, 0x0002
    call read_and_record

    mov ax, 0x0201
    mov cx, 0x0001
    mov dx, 0x0080
    call read_and_record
    call record_buffer

    mov ah, 0x41
    mov bx, 0x55AA
    mov dl, 0x80
    call disk_and_record
    mov ah, 0x0C
    mov cx, 0x0001
    mov dx, 0x0080
    call disk_and_record
    mov ah, 0x10
    mov dl, 0x81
    call disk_and_record

    mov ah, 0x16
    mov dl, 0x00
    call disk_and_record
    mov ax, 0x1704
    mov dl, 0x00
    call disk_and_record
    mov ah, 0x18
    mov cx, 0x4F12
    mov dl, 0x00
    call disk_and_record

    mov ax, 0x0203
    mov cx, (39 << 8) | 9
    mov dx, 0x0101
    call read_and_record

    xor ax, ax
    mov es, ax
    mov al, [0x475]
    mov ah, [0x474]
    call record_regs

    mov di, BUFFER
    mov ax, 'FW'
    mov cx, 256
    rep stosw
    mov ax, 0x0301
    mov cx, 0x0101
    mov dx, 0x0100
    call read_and_record

    jmp finish

; disk_and_record: INT 13h with the registers as set, then a record.
disk_and_record:
    int 0x13
    jmp record_regs

; read_and_record: AH=02/03 with ES:BX = the buffer.
read_and_record:
    push ax
    xor ax, ax
    mov es, ax
    pop ax
    mov bx, BUFFER
    jmp disk_and_record

parameters:
    mov ah, 0x08
    xor bx, bx
    mov es, bx
    xor di, di
    jmp disk_and_record

disk_type:
    mov ah, 0x15
    xor cx, cx
    jmp disk_and_record

; record_buffer: a record with SI = the first word of the buffer.
record_buffer:
    mov si, [BUFFER]
    jmp record_regs

%include "guest_end.inc"
