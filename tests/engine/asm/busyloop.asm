; BUSY.COM: a CPU-bound loop that never does I/O, for the engine's slice benchmark.
        org 0x100
start:  xor cx, cx
.spin:  add ax, cx
        imul bx, ax, 3
        xor dx, bx
        loop .spin
        jmp start
