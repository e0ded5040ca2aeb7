# Rare and tricky x64 encodings that compiled code seldom holds, assembled on
# the Linux side and disassembled by objdump for the decoder's comparison
# test. Never run. Bytes the assembler will not produce are spelt out.
.intel_syntax noprefix
.text
encodings64:
  # Prefix stacks, operand and address size, REX.
  mov ax, 0x1234
  mov rax, 0x1122334455667788
  mov r8, 0x11223344
  .byte 0x66, 0x48, 0xb8, 1, 2, 3, 4, 5, 6, 7, 8
  .byte 0x40, 0x48, 0xb8, 1, 2, 3, 4, 5, 6, 7, 8
  .byte 0x48, 0x66, 0xb8, 0x34, 0x12
  .byte 0x48, 0xf0, 0x01, 0x00
  .byte 0x66, 0xf2, 0x48, 0x0f, 0x38, 0xf1, 0xc1
  .byte 0x2e, 0x3e, 0x74, 0x00
  .byte 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x2e, 0x0f, 0x1f, 0x84, 0, 0, 0, 0, 0
  lock add dword ptr [rip+0x10], 1
  lock cmpxchg16b [rax]
  xacquire lock xadd [rcx], eax
  rep movsb
  repne scasb
  rep stosq
  mov rax, gs:[0x30]
  mov eax, fs:[rax+0x10]
  movsxd rax, eax
  movsxd rax, dword ptr [rip+0x20]
  pushw 0x1234
  push 0x12345678
  push -1
  enter 0x10, 1
  leave
  # moffs: the address size sets the field.
  movabs al, [0x1122334455667788]
  movabs eax, [0x1122334455667788]
  movabs [0x1122334455667788], rax
  movabs [0x1122334455667788], ax
  .byte 0x67, 0xa1, 0x78, 0x56, 0x34, 0x12
  .byte 0x67, 0x48, 0xa3, 0x78, 0x56, 0x34, 0x12
  # ModRM, SIB, displacements, RIP-relative with immediates after it.
  mov eax, [rsp]
  mov eax, [r12]
  mov eax, [rbp]
  mov eax, [r13]
  mov eax, [rax+rbx*8+0x12345678]
  mov eax, [rbx*4+0x1000]
  mov eax, [r13*2+0x10]
  lea rax, [rip+0x1000]
  test byte ptr [rip+0x10], 1
  test dword ptr [rip+0], 0x12345678
  test word ptr [rip+0], 0x1234
  .byte 0xf7, 0x0d, 0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12
  not dword ptr [rip+0]
  mov word ptr [rip+0x40], 0x1234
  mov qword ptr [rip+0x40], -2
  imul eax, [rip+0], 0x12345678
  imul ax, [rip+0], 0x1234
  imul eax, [rip+0], 3
  cmp qword ptr [rip+0], 0x7f
  shl dword ptr [rip+0], 3
  rol byte ptr [rip+0], 1
  bt dword ptr [rip+0], 5
  shld [rip+0], eax, 4
  shrd [rip+0], eax, cl
  pextrd [rip+0], xmm0, 1
  palignr xmm0, [rip+0], 8
  pclmulqdq xmm0, [rip+0], 0x11
  pcmpestri xmm0, [rip+0], 4
  roundsd xmm0, [rip+0], 1
  pfadd mm0, [rip+0x10]
  clflush [rip+0]
  # Relative branches, returns, indirect and far branches, traps.
1:
  jmp 1b
  jmp 2f
  .fill 200, 1, 0x90
2:
  je 1b
  jne 3f
  loop 2b
  loope 2b
  loopne 2b
  jrcxz 2b
  jecxz 2b
  call 1b
  bnd jmp 2b
  bnd call 2b
  bnd ret
3:
  jmp qword ptr [rip+0]
  call qword ptr [rip+0]
  jmp rax
  call r11
  notrack jmp rax
  call qword ptr [rax+rbx*8+0x10]
  jmp fword ptr [rax]
  call fword ptr [rip+0]
  rex.W jmp fword ptr [rax]
  ret
  ret 8
  .byte 0xcb
  .byte 0xca, 4, 0
  iretq
  .byte 0xcf
  int 0x2e
  int3
  int1
  ud2
  ud1 eax, [rax]
  ud0 eax, [rax]
  hlt
  # Two- and three-byte maps.
  endbr64
  syscall
  sysretq
  rdtscp
  xgetbv
  swapgs
  rdrand eax
  rdseed rax
  xsave [rax]
  fxsave64 [rax]
  xrstor64 [rip+0]
  lfence
  mfence
  sfence
  pause
  rdfsbase rax
  invpcid rax, [rax]
  vmcall
  monitor
  mwait
  clac
  stac
  xabort 1
  xend
  xtest
  mov cr0, rax
  mov rax, cr8
  mov rax, dr7
  cpuid
  rdmsr
  prefetch [rax]
  prefetchw [rip+0]
  prefetchnta [rax]
  nop dword ptr [rax+rax*1+0]
  popcnt rax, rbx
  lzcnt eax, [rax]
  tzcnt ax, bx
  movbe eax, [rax]
  crc32 eax, byte ptr [rax]
  crc32 rax, qword ptr [rip+0]
  sha1rnds4 xmm0, xmm1, 1
  sha256rnds2 xmm1, xmm2
  aeskeygenassist xmm0, xmm1, 2
  aesenc xmm0, [rip+0]
  blendvps xmm0, xmm1
  dpps xmm0, xmm1, 0xff
  mpsadbw xmm0, xmm1, 3
  gf2p8affineqb xmm0, xmm1, 1
  pshufb xmm0, [rip+0]
  pshufd xmm0, xmm1, 0x1b
  psrld xmm0, 4
  pinsrw xmm0, eax, 2
  pextrw eax, xmm0, 2
  shufps xmm0, xmm1, 0x44
  cmpps xmm0, xmm1, 3
  extrq xmm0, 1, 2
  insertq xmm0, xmm1, 1, 2
  extrq xmm0, xmm1
  movnti [rax], eax
  cmpxchg8b [rax]
  bswap r9
  xadd [rax], ecx
  cmovne eax, [rip+0]
  setne byte ptr [rip+0]
  movzx eax, word ptr [rip+0]
  # 3DNow!
  femms
  pfmul mm0, mm1
  pfrcp mm1, [rax+8]
  pi2fd mm0, [rip+0]
  # x87, with and without the fwait.
  fld tbyte ptr [rip+0]
  fstp qword ptr [rsp+8]
  fnstsw ax
  fstsw ax
  fnstcw [rsp]
  fstcw [rsp]
  fldcw word ptr [rsp]
  fisttp dword ptr [rax]
  fcomip st, st(1)
  fxch st(3)
  fclex
  finit
  fsave [rax]
  fldz
  fsin
  # VEX.
  vmovaps ymm0, [rip+0x10]
  vmovdqu ymm8, [r9+r10*4+0x100]
  vinsertf128 ymm0, ymm0, xmm1, 1
  vpextrd [rip+0x20], xmm0, 1
  vpshufd xmm0, xmm1, 0x1b
  vpshufb xmm0, xmm1, xmm2
  vpsrld xmm0, xmm1, 4
  vpinsrw xmm0, xmm0, eax, 2
  vpextrw eax, xmm0, 2
  vshufps ymm0, ymm1, ymm2, 0x44
  vcmpps ymm0, ymm1, [rip+0], 3
  vblendvps ymm0, ymm1, [rip+0], ymm3
  vpermq ymm0, [rax+r12*8+0x100], 0x4e
  vfmadd231ps ymm0, ymm1, [rip+0]
  vgatherdps ymm0, [rax+ymm1*4], ymm2
  vbroadcastss ymm0, [rip+0]
  vzeroall
  andn eax, ebx, ecx
  rorx eax, [rip+0], 3
  bextr rax, rbx, rcx
  shlx eax, [rip+0], ecx
  pdep rax, rbx, [rip+0]
  kmovw k1, eax
  kortestw k1, k2
  kshiftlw k1, k2, 3
  vldmxcsr [rip+0]
  # EVEX.
  vmovaps zmm0, [rip+0x40]
  vaddps zmm0{k1}{z}, zmm1, [rax+0x40]{1to16}
  vpternlogd zmm0, zmm1, zmm2, 0xff
  vextracti32x4 xmm0, zmm1, 1
  vpsrad zmm0, zmm1, 5
  vcmpps k1, zmm0, [rip+0x100], 1
  vpermt2d zmm0, zmm1, [rip+0]
  vcvtps2ph [rip+0], zmm0, 4
  vmovdqu64 zmm31, [r8+0x1000]
  vpcompressd [rip+0]{k1}, zmm0
  vaddps xmm16, xmm17, xmm18
  vfpclassps k1, zmmword ptr [rip+0], 4
  vaddph zmm0, zmm1, zmm2
  vfmadd132ph zmm0, zmm1, [rip+0]
  vcmpph k1, zmm0, zmm1, 2
  # XOP.
  vprotb xmm0, xmm1, 5
  vprotd xmm0, xmm1, xmm2
  vfrczps xmm0, xmm1
  vpcmov xmm0, xmm1, [rip+0], xmm3
  vpermil2ps xmm0, xmm1, xmm2, xmm3, 1
  vpcomb xmm0, xmm1, [rip+0], 3
  bextr eax, ebx, 0x1234
  bextr rax, [rip+0], 0x12345678
  pop qword ptr [rip+0]
  pop rax
  ret
