// The plain Blowfish path: general registers, several blocks interleaved so that their S-box
// loads overlap.
#include "engines/blowfish/blowfish_paths.h"

#include "engines/common/bytes.h"

namespace tessaly::blowfish {
namespace {

// Lanes blocks at once, their rounds interleaved: the rounds of the key schedule's
// encipherBlock, or the same with the P-array taken backwards.
template <bool Forward, std::size_t Lanes>
inline void transformLanes(const BlowfishEngine& engine, std::uint8_t* blocks) {
    std::uint32_t a[Lanes], b[Lanes];
    // Halves least significant byte first: the library's order, not the published one.
    for (std::size_t lane = 0; lane < Lanes; ++lane) {
        a[lane] = load32_le(blocks + blockSize * lane);
        b[lane] = load32_le(blocks + blockSize * lane + 4);
    }
    for (int i = 0; i < 16; i += 2) {
        const std::uint32_t first = engine.p[Forward ? i : 17 - i];
        const std::uint32_t second = engine.p[Forward ? i + 1 : 16 - i];
        for (std::size_t lane = 0; lane < Lanes; ++lane) {
            a[lane] ^= first;
            b[lane] ^= roundFunction(engine, a[lane]) ^ second;
        }
        for (std::size_t lane = 0; lane < Lanes; ++lane) a[lane] ^= roundFunction(engine, b[lane]);
    }
    const std::uint32_t lastLeft = engine.p[Forward ? 17 : 0], lastRight = engine.p[Forward ? 16 : 1];
    for (std::size_t lane = 0; lane < Lanes; ++lane) {
        store32_le(blocks + blockSize * lane, b[lane] ^ lastLeft);
        store32_le(blocks + blockSize * lane + 4, a[lane] ^ lastRight);
    }
}

// Eight lanes keep the loads of three ports busy where there are sixteen registers (a third
// more than four lanes). i686's eight registers hold no more than one lane's halves, so the
// others live on the stack with any lane count; eight lanes give those reloads the most work
// to hide behind (on our Xeon: best runs 545 MB/s against 465 with four and 450 with sixteen).
constexpr std::size_t wideLanes = 8;

template <bool Forward>
void transformAll(const BlowfishEngine& engine, std::uint8_t* blocks, std::size_t blockCount) {
    std::size_t i = 0;
    for (; i + wideLanes <= blockCount; i += wideLanes)
        transformLanes<Forward, wideLanes>(engine, blocks + blockSize * i);
    for (; i + 4 <= blockCount; i += 4) transformLanes<Forward, 4>(engine, blocks + blockSize * i);
    for (; i < blockCount; ++i) transformLanes<Forward, 1>(engine, blocks + blockSize * i);
}

}  // namespace

Path plainPath() { return {"plain", transformAll<true>, transformAll<false>}; }

}  // namespace tessaly::blowfish
