# Rare and tricky x86 encodings that compiled code seldom holds, assembled on
# the Linux side and disassembled by objdump for the decoder's comparison
# test. Never run. Bytes the assembler will not produce are spelt out.
.intel_syntax noprefix
.text
encodings32:
  # 40-4F are inc and dec here.
  inc eax
  dec edi
  # Operand and address size; 16-bit addressing.
  mov ax, 0x1234
  mov eax, 0x12345678
  mov eax, [bx+si]
  mov eax, [bp+8]
  mov eax, [si]
  mov eax, [si+0x1234]
  mov eax, [bp+di-2]
  .byte 0x67, 0x8b, 0x06, 0x34, 0x12
  .byte 0x67, 0xc7, 0x06, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12
  .byte 0x67, 0x66, 0xc7, 0x46, 0x10, 0x34, 0x12
  lock add dword ptr [eax], 1
  rep movsd
  mov eax, fs:[0x18]
  mov ax, es:[bx]
  pushw 0x1234
  push 0x12345678
  enter 0x20, 0
  # moffs.
  mov al, [0x12345678]
  mov eax, [0x12345678]
  mov [0x12345678], ax
  .byte 0x67, 0xa1, 0x34, 0x12
  .byte 0x67, 0x66, 0xa3, 0x34, 0x12
  # Absolute disp32, SIB.
  mov eax, [0x12345678]
  mov eax, [esp]
  mov eax, [ebp]
  mov eax, [ebx*4+0x1000]
  test dword ptr [0x1000], 0x12345678
  mov word ptr [0x1000], 0x1234
  imul eax, [ebx+8], 0x12345678
  # Opcodes that exist only in 32-bit mode.
  push es
  pop ds
  push cs
  push ss
  pop ss
  daa
  das
  aaa
  aas
  pusha
  popa
  aam
  aad 5
  .byte 0xd6
  # objdump does not know salc (D6) and shows it as (bad), after which the
  # comparison trusts objdump again only at a symbol: this one.
after_salc:
  .byte 0x82, 0xc0, 0x01
  arpl ax, bx
  bound eax, [esi]
  les eax, [esi]
  lds edx, [ebx+8]
  into
  # Far pointers; relative branches with 16-bit operands.
  call 0x23, 0x12345678
  jmp 0x23, 0x12345678
  .byte 0x66, 0x9a, 0x34, 0x12, 0x23, 0x00
  call fword ptr [eax]
  jmp fword ptr [0x1000]
1:
  jmp 1b
  je 1b
  call 1b
  .byte 0x66, 0xe8, 0x00, 0x00
  .byte 0x66, 0xe9, 0xf0, 0xff
  .byte 0x66, 0x0f, 0x84, 0x10, 0x00
  jecxz 1b
  .byte 0x67, 0xe3, 0xfe
  loop 1b
  loopne 1b
  jmp dword ptr [0x1000]
  call eax
  ret
  ret 0xc
  .byte 0xcb
  .byte 0xca, 4, 0
  iret
  int 0x2e
  int3
  int1
  ud2
  hlt
  # Two- and three-byte maps.
  sysenter
  sysexit
  cpuid
  rdtsc
  mov cr0, eax
  mov eax, dr7
  pshufb xmm0, [0x1000]
  palignr xmm0, [eax], 8
  pextrd [0x1000], xmm0, 1
  popcnt eax, ebx
  crc32 eax, byte ptr [eax]
  extrq xmm0, 1, 2
  cmpxchg8b [eax]
  pfmul mm0, [0x1000]
  fstsw ax
  fstcw [esp]
  fnstenv [eax]
  # VEX, EVEX and XOP: C4, C5, 62 and 8F with a mod-11 byte.
  vzeroupper
  vmovaps ymm0, [0x1000]
  vinsertf128 ymm0, ymm0, xmm1, 1
  vpextrd [0x1000], xmm0, 1
  andn eax, ebx, ecx
  kmovw k1, eax
  vmovaps zmm0, [0x1000]
  vaddps zmm0{k1}{z}, zmm1, [eax+0x40]{1to16}
  vpternlogd zmm0, zmm1, zmm2, 0xff
  vaddph zmm0, zmm1, zmm2
  vprotb xmm0, xmm1, 5
  bextr eax, ebx, 0x1234
  pop dword ptr [0x1000]
  pop eax
  ret
