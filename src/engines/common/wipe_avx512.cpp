// The stack scrub's stores in 64-byte registers (x86 only).
#include "engines/common/cpu_features.h"
#include "engines/common/isa.h"
#include "engines/common/wipe.h"

#include <immintrin.h>

#include <cstdint>

namespace tessaly::zeroing {
namespace {

// A cache line at a time: half as many stores as in YMM registers, so the scrub ends sooner and fewer of
// its stores are still pending when a host's next call reads its buffer (a load whose address
// matches a pending store's modulo 4 KiB waits for it). On our Xeon, DoAES on one block took
// 31 ns with 32-byte stores and 26 to 27 ns with these; buffers at an unlucky offset in their
// page still take 45 to 52 ns with either, which offsets depending on where the stack lies.
TESSALY_TARGET_AVX512 void zeroWithAvx512(void* area, std::size_t size) {
    if (size < 64) return wipe(area, size);
    auto* bytes = static_cast<std::uint8_t*>(area);
    const __m512i zero = _mm512_setzero_si512();
    _mm512_storeu_si512(bytes, zero);
    _mm512_storeu_si512(bytes + size - 64, zero);
    const auto start = (reinterpret_cast<std::uintptr_t>(bytes) + 64) & ~std::uintptr_t{63};
    const auto end = (reinterpret_cast<std::uintptr_t>(bytes) + size) & ~std::uintptr_t{63};
    for (std::uintptr_t at = start; at < end; at += 64) _mm512_store_si512(reinterpret_cast<void*>(at), zero);
    __asm__ __volatile__("" : : "r"(area) : "memory");
    _mm256_zeroupper();
}

}  // namespace

std::optional<Path> avx512Path() {
    if (!cpu::features().avx512) return std::nullopt;
    return Path{"avx512", zeroWithAvx512};
}

}  // namespace tessaly::zeroing
