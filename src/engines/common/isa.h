// The instruction sets the fast paths are written for, named once. A kernel carries its
// instruction set as a function attribute rather than the whole file being built with -m
// flags: the headers every path shares hold inline templates, and a file built for AVX2 would
// give the portable paths AVX2 copies of them. The build compiles the x86 files only where
// TESSALY_X86 holds; a path runs only after cpu::features() reports what it needs.
#pragma once

#if defined(__i386__) || defined(__x86_64__)
#define TESSALY_X86 1
#else
#define TESSALY_X86 0
#endif

// 64-bit Arm, little-endian: the cryptographic extension's paths load their bytes as the
// instructions take them, and every arm64 Linux system is little-endian.
#if defined(__aarch64__) && !defined(__AARCH64EB__)
#define TESSALY_ARM64 1
#else
#define TESSALY_ARM64 0
#endif

#define TESSALY_TARGET_SSSE3 __attribute__((target("ssse3")))
#define TESSALY_TARGET_SSE41 __attribute__((target("sse4.1,ssse3")))
#define TESSALY_TARGET_AVX2 __attribute__((target("avx2")))
#define TESSALY_TARGET_AESNI __attribute__((target("aes,sse4.1,ssse3")))
#define TESSALY_TARGET_SHANI __attribute__((target("sha,sse4.1,ssse3")))
#define TESSALY_TARGET_VAES __attribute__((target("vaes,avx2,aes,sse4.1,ssse3")))
#define TESSALY_TARGET_AVX512 __attribute__((target("avx512f,avx2")))
#define TESSALY_TARGET_AVX512BW __attribute__((target("avx512f,avx512bw,avx2")))
#define TESSALY_TARGET_VAES512 __attribute__((target("vaes,avx512f,avx2,aes,sse4.1,ssse3")))
#define TESSALY_TARGET_AVX512VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi,avx2")))
// With carry-less multiplication, which the scramblers' chained XOR uses for its prefix sums.
#define TESSALY_TARGET_AVX512VBMI_CLMUL __attribute__((target("avx512f,avx512bw,avx512vbmi,avx2,pclmul")))
#define TESSALY_TARGET_AVX512IFMA __attribute__((target("avx512f,avx512ifma,avx2")))
// 64-bit Arm's cryptographic extension: AESE/AESD/AESMC/AESIMC, and SHA256H/H2/SU0/SU1. GCC 12
// enables them together (+crypto); each path still runs only where the kernel reports its part.
#define TESSALY_TARGET_ARM_AES __attribute__((target("+crypto")))
#define TESSALY_TARGET_ARM_SHA2 __attribute__((target("+crypto")))
