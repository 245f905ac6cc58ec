// The stack scrub's stores: 64 bytes at a time where the processor has AVX-512, 32 where it has
// AVX2. A call on one AES block spends more time zeroing the stack it used than enciphering;
// memset's string store starts too slowly for the kilobyte or two the scrub covers.
#include "engines/common/wipe.h"

#include "engines/common/cpu_features.h"

#include <cstdint>

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>

namespace tessaly {
namespace {

// The area seldom starts on a 32-byte boundary (an i686 host enters with the stack aligned to
// 4 bytes only), and an unaligned store that crosses a cache line costs two. So the first and
// last 32 bytes go in unaligned stores and everything between in aligned ones, which overlap
// them where they must.
__attribute__((target("avx2"))) void zeroWithAvx2(void* area, std::size_t size) {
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

// The same a cache line at a time: half as many stores, so the scrub ends sooner and fewer of
// its stores are still pending when a host's next call reads its buffer (a load whose address
// matches a pending store's modulo 4 KiB waits for it). On our Xeon, DoAES on one block took
// 31 ns with 32-byte stores and 26 to 27 ns with these; buffers at an unlucky offset in their
// page still take 45 to 52 ns with either, which offsets depending on where the stack lies.
__attribute__((target("avx512f,avx2"))) void zeroWithAvx512(void* area, std::size_t size) {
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

void zeroStackArea(void* area, std::size_t size) {
    if (size >= 64 && cpu::features().avx512)
        zeroWithAvx512(area, size);
    else if (size >= 32 && cpu::features().avx2)
        zeroWithAvx2(area, size);
    else
        wipe(area, size);
}

}  // namespace tessaly

#else

namespace tessaly {

void zeroStackArea(void* area, std::size_t size) { wipe(area, size); }

}  // namespace tessaly

#endif
