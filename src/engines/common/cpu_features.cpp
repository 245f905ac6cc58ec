// Processor feature detection: cpuid (and xgetbv for the AVX state) on x86, the kernel's
// hardware capabilities on 64-bit Arm Linux.
#include "engines/common/cpu_features.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#elif defined(__aarch64__) && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace tessaly::cpu {
namespace {

Features detect() {
    Features f;
#if defined(__i386__) || defined(__x86_64__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(0, &a, &b, &c, &d)) return f;
    const unsigned maxLeaf = a;
    const bool intel = b == 0x756E6547 && d == 0x49656E69 && c == 0x6C65746E;  // "GenuineIntel"
    if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
    f.ssse3 = (c & bit_SSSE3) != 0;
    f.sse41 = (c & bit_SSE4_1) != 0;
    f.aesni = (c & bit_AES) != 0;
    f.pclmul = (c & bit_PCLMUL) != 0;
    bool ymmSaved = false, zmmSaved = false;
    if ((c & bit_OSXSAVE) && (c & bit_AVX)) {
        unsigned xcr0Low = 0, xcr0High = 0;
        __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
        ymmSaved = (xcr0Low & 0x6) == 0x6;    // XMM and YMM state
        zmmSaved = (xcr0Low & 0xE6) == 0xE6;  // and the opmask and all of the ZMM registers
    }
    if (maxLeaf >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        f.avx2 = ymmSaved && (b & bit_AVX2) != 0;
        f.sha = (b & bit_SHA) != 0;
        f.vaes = f.avx2 && (c & bit_VAES) != 0;
        f.avx512 = zmmSaved && (b & bit_AVX512F) != 0;
        f.avx512vbmi = zmmSaved && (b & bit_AVX512F) && (b & bit_AVX512BW) && (c & bit_AVX512VBMI);
        f.avx512ifma = zmmSaved && (b & bit_AVX512F) && (b & bit_AVX512IFMA);
        f.fastGathers = intel && zmmSaved && (b & bit_AVX512F) && (b & bit_AVX512BW) && (d & bit_AVX512FP16);
    }
#elif defined(__aarch64__) && defined(__linux__)
    // The instructions are readable from user space only through the kernel's report: the ID
    // registers are the kernel's to read.
    const unsigned long hardware = getauxval(AT_HWCAP);
    f.neon = (hardware & HWCAP_ASIMD) != 0;
    f.armAes = f.neon && (hardware & HWCAP_AES) != 0;
    f.armSha2 = f.neon && (hardware & HWCAP_SHA2) != 0;
#endif
    return f;
}

}  // namespace

// A reference to what was detected: the per-call checks (the stack scrub's, DoRSA's) read one
// byte. Returning the struct by value had GCC assemble it through the stack, whose narrow
// stores and wide reload cost a one-block call more than a tenth of its time.
const Features& features() {
    static const Features detected = detect();
    return detected;
}

}  // namespace tessaly::cpu
