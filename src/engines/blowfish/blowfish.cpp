// The Blowfish engine: the key schedule in the library's byte order, and the registry of the
// block paths in order, the plain one first and the fastest last; the engine runs the last
// (see engines/common/paths.h). Each path lives in a file of its own: blowfish_plain.cpp and
// blowfish_avx512.cpp.
#include "engines/blowfish/blowfish.h"

#include "engines/blowfish/blowfish_paths.h"
#include "engines/common/paths.h"

namespace tessaly::blowfish {
namespace {

const cpu::PathList<Path, 2>& paths() {
    static const cpu::PathList<Path, 2> list = [] {
        cpu::PathList<Path, 2> list;
        list.offer(plainPath());
#if TESSALY_X86
        list.offer(avx512GatherPath());
#endif
        return list;
    }();
    return list;
}

// The rounds run in pairs, so the halves never need exchanging. The schedule's 521 blocks
// follow each other, so one at a time is all it can use.
void encipherBlock(const BlowfishEngine& engine, std::uint32_t& left, std::uint32_t& right) {
    std::uint32_t a = left, b = right;
    for (int i = 0; i < 16; i += 2) {
        a ^= engine.p[i];
        b ^= roundFunction(engine, a);
        b ^= engine.p[i + 1];
        a ^= roundFunction(engine, b);
    }
    left = b ^ engine.p[17];
    right = a ^ engine.p[16];
}

}  // namespace

std::span<const Path> availablePaths() { return paths().all(); }

const Path& activePath() { return paths().active(); }

void BlowfishEngine::setKey(std::span<const std::uint8_t> key) {
    p = initialP;
    s = initialS;
    const std::size_t k = key.size();
    if (k == 0) return;
    for (std::size_t i = 0; i < 18; ++i) {
        std::uint32_t word = 0;
        for (std::size_t j = 0; j < 4; ++j)  // first key byte least significant
            word |= std::uint32_t{key[(4 * i + j) % k]} << (8 * j);
        p[i] ^= word;
    }
    std::uint32_t left = 0, right = 0;
    for (std::size_t i = 0; i < 18; i += 2) {
        encipherBlock(*this, left, right);
        p[i] = left;
        p[i + 1] = right;
    }
    for (auto& box : s)
        for (std::size_t i = 0; i < 256; i += 2) {
            encipherBlock(*this, left, right);
            box[i] = left;
            box[i + 1] = right;
        }
}

void BlowfishEngine::cryptBlocks(std::uint8_t* blocks, std::size_t blockCount, Direction direction,
                                 const Path& path) const {
    (direction == Direction::encipher ? path.encipher : path.decipher)(*this, blocks, blockCount);
}

void BlowfishEngine::cryptBlocks(std::uint8_t* blocks, std::size_t blockCount, Direction direction) const {
    cryptBlocks(blocks, blockCount, direction, activePath());
}

}  // namespace tessaly::blowfish
