// Inside the scrambler engine, x86 only: what the vector paths share, the one-pass rotation
// over a path's funnel kernel and the plain heads that bring a buffer to the kernels'
// alignment.
#pragma once

#include "engines/scramblers/scramblers_paths.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tessaly::scramblers {

// Rotation by k whole bytes and b bits in one pass, the same in every vector width: towards
// the start, out[i] = in[i + k] << b | in[i + k + 1] >> (8 - b), indices modulo the length,
// front to back, so every read is at or ahead of every write; towards the end, out[i] =
// in[i - k - 1] << (8 - b) | in[i - k] >> b, back to front. The k + 1 bytes that the last
// outputs read after they were overwritten are kept aside first (k < 32: the count is a
// byte). b = 0 works too: the shifted-out half is masked away.
template <typename Kernel>
[[gnu::always_inline]] inline void rotateFused(std::uint8_t* data, std::size_t n, std::size_t k, unsigned b,
                                               bool towardsStart) {
    constexpr std::size_t width = Kernel::width;
    if (n < 2 * width + k + 2) return rotatePlain(data, n, k, b, towardsStart);
    const auto funnelByte = [](unsigned high, unsigned low, unsigned left) {
        return static_cast<std::uint8_t>((high << left | low >> (8 - left)) & 0xFF);
    };
    std::uint8_t kept[33];
    if (towardsStart) {
        std::memcpy(kept, data, k + 1);
        const Kernel kernel(b);
        std::size_t i = 0;
        for (; i + k + 1 + width <= n; i += width) kernel.apply(data + i, data + i + k, data + i + k + 1);
        const auto source = [&](std::size_t j) { return j < n ? data[j] : kept[j - n]; };
        for (; i < n; ++i) data[i] = funnelByte(source(i + k), source(i + k + 1), b);
    } else {
        std::memcpy(kept, data + n - k - 1, k + 1);  // kept[j] is data[n - k - 1 + j]
        const Kernel kernel(8 - b);
        std::size_t end = n;  // blocks end before end
        for (; end >= width + k + 1; end -= width)
            kernel.apply(data + end - width, data + end - width - k - 1, data + end - width - k);
        // Index i - k - 1 or i - k below 0 wraps to the kept bytes.
        const auto source = [&](std::size_t i, std::size_t back) {
            return i >= back ? data[i - back] : kept[k + 1 + i - back];
        };
        for (std::size_t i = end; i-- > 0;) data[i] = funnelByte(source(i, k + 1), source(i, k), 8 - b);
    }
}

// The bytes from data to the next multiple of `alignment`, at most length. The in-place kernels
// run these through the plain loop first, so that none of their wide loads and stores
// straddles two cache lines: on 1 MiB sixteen bytes off a line, the VBMI and AVX2 kernels ran
// a fifth to a third slower than on an aligned buffer.
inline std::size_t headBeforeAlignment(const std::uint8_t* data, std::size_t length, std::size_t alignment) {
    return std::min(length, (alignment - reinterpret_cast<std::uintptr_t>(data) % alignment) % alignment);
}

// The three in-place scramblers with their head run plainly: each returns the seed for the rest.
inline std::uint8_t chainXorHead(std::uint8_t*& data, std::size_t& length, std::uint8_t seed, std::size_t alignment) {
    const std::size_t head = headBeforeAlignment(data, length, alignment);
    chainXorPlain(data, head, seed);
    if (head > 0) seed = data[head - 1];
    data += head;
    length -= head;
    return seed;
}
inline std::uint8_t unchainXorHead(std::uint8_t*& data, std::size_t& length, std::uint8_t seed, std::size_t alignment) {
    const std::size_t head = headBeforeAlignment(data, length, alignment);
    const std::uint8_t next = head > 0 ? data[head - 1] : seed;  // the input byte, before it is overwritten
    unchainXorPlain(data, head, seed);
    data += head;
    length -= head;
    return next;
}
inline void substituteHead(std::uint8_t*& data, std::size_t& length, bool inverse, std::size_t alignment) {
    const std::size_t head = headBeforeAlignment(data, length, alignment);
    substitutePlain(data, head, inverse);
    data += head;
    length -= head;
}

// The unchaining XORs that a wider path finishes with or takes whole.
TESSALY_TARGET_SSSE3 void unchainXorSsse3(std::uint8_t* data, std::size_t length,
                                          std::uint8_t seed);  // scramblers_sse41.cpp
TESSALY_TARGET_AVX2 void unchainXorAvx2(std::uint8_t* data, std::size_t length,
                                        std::uint8_t seed);  // scramblers_avx2.cpp

}  // namespace tessaly::scramblers
