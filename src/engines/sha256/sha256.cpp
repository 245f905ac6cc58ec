// The SHA-256 engine: the streaming layer, and the registry of its compression paths in order,
// the portable one first and the fastest last; the layer runs the last (see
// engines/common/paths.h). Each path lives in a file of its own: sha256_portable.cpp,
// sha256_shani.cpp and sha256_armce.cpp.
#include "engines/sha256/sha256.h"

#include "engines/common/bytes.h"
#include "engines/common/paths.h"
#include "engines/common/wipe.h"
#include "engines/sha256/sha256_paths.h"

#include <cstring>

namespace tessaly::sha256 {
namespace {

// The first 32 bits of the fractional parts of the square roots of the first 8 primes.
constexpr std::array<std::uint32_t, 8> initialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

const cpu::PathList<Path, 2>& paths() {
    static const cpu::PathList<Path, 2> list = [] {
        cpu::PathList<Path, 2> list;
        list.offer(portablePath());
#if TESSALY_X86
        list.offer(shaNiPath());
#endif
#if TESSALY_ARM64
        list.offer(armCePath());
#endif
        return list;
    }();
    return list;
}

void compressBlocks(std::array<std::uint32_t, 8>& state, const std::uint8_t* blocks, std::size_t blockCount) {
    activePath().compress(state, blocks, blockCount);
}

constexpr std::array<std::uint8_t, 64> padding = {0x80};

}  // namespace

std::span<const Path> availablePaths() { return paths().all(); }

const Path& activePath() { return paths().active(); }

void initialise(SHA256Context& context) {
    context.total = {0, 0};
    context.state = initialState;
}

void update(SHA256Context& context, std::span<const std::uint8_t> data) {
    if (data.empty()) return;
    const std::uint8_t* in = data.data();
    std::size_t length = data.size();
    std::size_t left = context.total[0] & 63;
    const std::size_t fill = blockSize - left;
    const std::uint32_t added = static_cast<std::uint32_t>(length);
    context.total[0] += added;
    if (context.total[0] < added) ++context.total[1];

    if (left != 0 && length >= fill) {
        std::memcpy(context.buffer.data() + left, in, fill);
        compressBlocks(context.state, context.buffer.data(), 1);
        in += fill;
        length -= fill;
        left = 0;
    }
    if (length >= blockSize) {
        const std::size_t blocks = length / blockSize;
        compressBlocks(context.state, in, blocks);
        in += blocks * blockSize;
        length -= blocks * blockSize;
    }
    if (length > 0) std::memcpy(context.buffer.data() + left, in, length);
}

void finish(SHA256Context& context, std::uint8_t* digest) {
    std::uint8_t lengthBytes[8];
    store32_be(lengthBytes, context.total[1] << 3 | context.total[0] >> 29);
    store32_be(lengthBytes + 4, context.total[0] << 3);
    const std::size_t last = context.total[0] & 63;
    const std::size_t padLength = last < 56 ? 56 - last : 120 - last;
    update(context, {padding.data(), padLength});
    update(context, lengthBytes);
    for (int i = 0; i < 8; ++i) store32_be(digest + 4 * i, context.state[i]);
    wipeObject(context);
}

void digest(std::span<const std::uint8_t> data, std::uint8_t* out) {
    SHA256Context context;
    initialise(context);
    update(context, data);
    finish(context, out);
}

}  // namespace tessaly::sha256
