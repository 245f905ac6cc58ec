// The stack scrub's stores in 32-byte registers (x86 only).
#include "engines/common/cpu_features.h"
#include "engines/common/isa.h"
#include "engines/common/wipe.h"

#include <immintrin.h>

#include <cstdint>

namespace tessaly::zeroing {
namespace {

// The area seldom starts on a 32-byte boundary (an i686 host enters with the stack aligned to
// 4 bytes only), and an unaligned store that crosses a cache line costs two. So the first and
// last 32 bytes go in unaligned stores and everything between in aligned ones, which overlap
// them where they must.
TESSALY_TARGET_AVX2 void zeroWithAvx2(void* area, std::size_t size) {
    if (size < 32) return wipe(area, size);
    auto* bytes = static_cast<std::uint8_t*>(area);
    const __m256i zero = _mm256_setzero_si256();
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), zero);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + size - 32), zero);
    const auto start = (reinterpret_cast<std::uintptr_t>(bytes) + 32) & ~std::uintptr_t{31};
    const auto end = (reinterpret_cast<std::uintptr_t>(bytes) + size) & ~std::uintptr_t{31};
    for (std::uintptr_t at = start; at < end; at += 32) _mm256_store_si256(reinterpret_cast<__m256i*>(at), zero);
    __asm__ __volatile__("" : : "r"(area) : "memory");
    _mm256_zeroupper();
}

}  // namespace

std::optional<Path> avx2Path() {
    if (!cpu::features().avx2) return std::nullopt;
    return Path{"avx2", zeroWithAvx2};
}

}  // namespace tessaly::zeroing
