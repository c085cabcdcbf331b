; Smallest test program: a few bytes whose assembly proves the NASM test pipeline.
bits 16
org 0
    mov ax, 0x1234
    hlt
