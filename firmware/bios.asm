; System BIOS, 8 KB at F000:E000-F000:FFFF. Entry points that programs know by address
; stay at their usual offsets: POST at E05B, the diskette parameters at EFC7, the video
; parameters at F0A4, the 8x8 font at FA6E, the reset jump at FFF0 and the model byte
; at FFFE.
bits 16
cpu 8086
%include "bios_defs.inc"
org BIOS_BASE

ident:
    db "Oxbrin 5150 system BIOS", 0

    fixed_at 0xE05B
%include "post.asm"
%include "keyboard.asm"
%include "keyboard_tables.inc"
%include "services.asm"

    fixed_at 0xEFC7
; Diskette parameters (vector 0x1E): step rate and head unload, head load and DMA,
; motor-off delay in ticks, 512-byte sectors, 18 sectors a track, gap length, data
; length, format gap, format fill byte, head settle ms, motor start in 1/8 s.
diskette_params:
    db 0xDF, 0x02, 0x25, 0x02, 0x12, 0x1B, 0xFF, 0x6C, 0xF6, 0x0F, 0x08

    fixed_at 0xF0A4
%include "video_tables.inc"
%include "video.asm"

    fixed_at 0xFA6E
%include "font8x8.inc"
%include "timer.asm"

bios_code_end:
    fixed_at 0xFFF0
reset_vector:
    jmp BIOS_SEG:post_entry
    db "12/17/25"
    db 0xFF
    db 0xFE                         ; model: PC/XT
    db 0x00

%if ($ - $$) != 8192
  %error the system BIOS must be exactly 8,192 bytes
%endif
