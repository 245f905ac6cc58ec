// What the processor offers, asked once; every path offer (engines/common/paths.h) chooses by
// this and nothing else.
#pragma once

namespace tessaly::cpu {

struct Features {
    bool ssse3 = false;
    bool sse41 = false;
    bool avx2 = false;  // only when the OS also saves the YMM registers
    bool aesni = false;
    bool pclmul = false;      // carry-less multiply on XMM registers
    bool vaes = false;        // AES on YMM registers; only with avx2
    bool avx512 = false;      // AVX-512 F, only when the OS saves the ZMM state
    bool avx512vbmi = false;  // with AVX-512 F and BW, and only when the OS saves the ZMM state
    bool avx512ifma = false;  // with AVX-512 F, likewise
    bool sha = false;
    // AVX-512 F and BW, with gathers that outrun the scalar loads they replace: Intel's
    // processors from the first with AVX-512 FP16 (Sapphire Rapids) on. On our Xeon (family 6,
    // model 207) Blowfish's gathers ran 1.6 times its plain path on x86-64 (645 MB/s against
    // 390) and 1.8 times on i686. Earlier Intel processors with AVX-512 take the microcode
    // mitigation of gather data sampling, which slows every gather several times; AMD's
    // gathers have not been measured against their loads yet, so both keep the loads.
    bool fastGathers = false;
    // 64-bit Arm, as the kernel reports it (getauxval(AT_HWCAP)).
    bool neon = false;     // Advanced SIMD
    bool armAes = false;   // the cryptographic extension's AES instructions
    bool armSha2 = false;  // and its SHA-256 instructions
};

// Detected on the first call and cached; safe to call from any thread at any time.
const Features& features();

}  // namespace tessaly::cpu
