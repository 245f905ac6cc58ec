// The stack scrub of the keyed exports: the work runs in a frame of its own, and the stack it
// used is zeroed before the export returns; and how deep each export's work goes.
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>

#include "engines/common/wipe.h"

namespace tessaly {

namespace detail {

template <typename Work>
[[gnu::noinline]] decltype(auto) runInFrameOfItsOwn(Work& work) {
    return work();
}

template <std::size_t depth>
[[gnu::noinline]] void zeroStackBelowCaller() {
    std::array<std::byte, depth> area;  // the frame the work's frame occupied
    zeroStackArea(area.data(), area.size());
}

}  // namespace detail

// Runs work in a frame of its own below the caller's, then zeroes depth bytes of stack there.
// Wiping objects cannot reach what the compiler keeps for itself: a round key spilled from a
// register, a copy in a temporary. Whatever a keyed call leaves on the stack goes with this.
// depth covers the deepest the work goes on every target (the residue test measures it).
template <std::size_t depth, typename Work>
decltype(auto) withStackScrubbed(Work&& work) {
    if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
        detail::runInFrameOfItsOwn(work);
        detail::zeroStackBelowCaller<depth>();
    } else {
        auto result = detail::runInFrameOfItsOwn(work);
        detail::zeroStackBelowCaller<depth>();
        return result;
    }
}

// AddressSanitizer puts red zones around every local and aligns frames for them, which makes
// the same work's frames up to twice as deep as in an optimised build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::size_t sanitizerFrameGrowth = 2;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr std::size_t sanitizerFrameGrowth = 2;
#else
inline constexpr std::size_t sanitizerFrameGrowth = 1;
#endif
#else
inline constexpr std::size_t sanitizerFrameGrowth = 1;
#endif

// How deep the keyed exports go, with room to spare.
inline constexpr std::size_t cipherStackDepth = 8 * 1024 * sanitizerFrameGrowth;
// DoAES where it runs on AES-NI, whose kernels keep shallow frames (at most 1.8 KiB, on
// x86-64 Windows where every frame that uses XMM6 to XMM15 saves them): a call on one block
// costs little more than the scrub, so it is not made 8 KiB deep. A short call goes shallower
// still: under 512 bytes on every target, for every key size.
inline constexpr std::size_t aesNiStackDepth = 2048 * sanitizerFrameGrowth;
inline constexpr std::size_t aesNiShortCallStackDepth = 768 * sanitizerFrameGrowth;
inline constexpr std::size_t digestStackDepth = 2 * 1024 * sanitizerFrameGrowth;
inline constexpr std::size_t rsaStackDepth = 32 * 1024 * sanitizerFrameGrowth;

}  // namespace tessaly
