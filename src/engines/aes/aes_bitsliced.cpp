// The bitsliced AES path: four blocks to each 64-bit lane as bit planes, the S-box by the
// circuit, on every processor; and two such lanes in a 128-bit vector where the target has one.
#include "engines/aes/aes_paths.h"
#include "engines/aes/aes_planes.h"

namespace tessaly::aes {
namespace {

// ---- bitsliced path ----------------------------------------------------------------------
// Each 64-bit lane of a word holds four blocks: bit 16r + 4c + b of plane k is bit k of row r,
// column c of the lane's block b. Rotating a column's rows is then a rotation of the lane, and
// ShiftRows rotates the nibbles within each row's sixteen bits.
struct LaneMoves {
    // Nibbles 0 to 3 - columns of every row: those whose column + columns is in the same row.
    static constexpr std::uint64_t unwrapped(int columns) {
        return 0x0001000100010001 * ((std::uint64_t{1} << (16 - 4 * columns)) - 1);
    }

    // Vectors have no rotation by lane: by whole rows, a shuffle of their 16-bit pieces is one
    // instruction or two where shifts take three. Two lanes are the one vector width here.
    template <int Bits, typename W>
    static W rotatedRight(W x) {
        constexpr int bits = Bits % 64;
        if constexpr (bits == 0) {
            return x;
        } else if constexpr (lanesOf<W> == 1 || bits % 16 != 0) {
            return x >> bits | x << (64 - bits);
        } else {
            using Pieces = std::uint16_t __attribute__((vector_size(16)));
            constexpr int q = bits / 16;
            const Pieces pieces = reinterpret_cast<Pieces>(x);
            return reinterpret_cast<W>(__builtin_shufflevector(pieces, pieces, q, (1 + q) % 4, (2 + q) % 4, (3 + q) % 4,
                                                               4 + q, 4 + (1 + q) % 4, 4 + (2 + q) % 4,
                                                               4 + (3 + q) % 4));
        }
    }

    template <int Rows, int Columns, typename W>
    static void rowsAndColumnsUp(W& x) {
        if constexpr (Columns == 0)
            x = rotatedRight<16 * Rows>(x);
        else
            x = (rotatedRight<16 * Rows + 4 * Columns>(x) & unwrapped(Columns)) |
                (rotatedRight<16 * Rows + 4 * Columns - 16>(x) & ~unwrapped(Columns));
    }

    // Row r's nibbles rotate by Times*r within its sixteen bits.
    template <int Times, typename W>
    static void shiftRows(W& x) {
        W moved = x & 0xFFFF;
        for (int row = 1; row < 4; ++row) {
            const int columns = Times * row % 4, shift = 16 * row;
            const std::uint64_t bits = std::uint64_t{0xFFFF} << shift;
            if (columns == 0)
                moved |= x & bits;
            else
                moved |= (x >> 4 * columns & (bits & unwrapped(columns))) |
                         (x << (16 - 4 * columns) & (bits & ~unwrapped(columns)));
        }
        x = moved;
    }
};

// The words before transposeBits: word 4p + b of a lane holds block b's columns p and p + 2,
// row r of column p + 2h in byte 2r + h, so that the transposed planes come out as above.
// The exchange of the middle bytes and then of the odd ones interleaves the two columns; the
// same two exchanges the other way round undo it. (swapMove with one word as both: the masked
// bits trade places with those `shift` above them.)
inline std::uint64_t interleaveColumns(std::uint64_t x) {
    swapMove(x, x, 0x00000000FFFF0000, 16);
    swapMove(x, x, 0x0000FF000000FF00, 8);
    return x;
}
inline std::uint64_t separateColumns(std::uint64_t x) {
    swapMove(x, x, 0x0000FF000000FF00, 8);
    swapMove(x, x, 0x00000000FFFF0000, 16);
    return x;
}

// Columns 0 and 2, then 1 and 3, of the block at `in`.
inline void columnWords(const std::uint8_t* in, std::uint64_t& evenColumns, std::uint64_t& oddColumns) {
    const std::uint64_t low = load64_le(in), high = load64_le(in + 8);
    evenColumns = interleaveColumns((low & 0xFFFFFFFF) | high << 32);
    oddColumns = interleaveColumns(low >> 32 | (high & 0xFFFFFFFF00000000));
}

template <typename W>
inline void loadLanePlanes(const std::uint8_t* in, W (&p)[8]) {
    for (std::size_t l = 0; l < lanesOf<W>; ++l)
        for (int b = 0; b < 4; ++b) {
            std::uint64_t even, odd;
            columnWords(in + blockSize * (4 * l + b), even, odd);
            if constexpr (lanesOf<W> == 1) {
                p[b] = even;
                p[4 + b] = odd;
            } else {
                p[b][l] = even;
                p[4 + b][l] = odd;
            }
        }
    transposeBits(p);
}

template <typename W>
inline void storeLanePlanes(W (&p)[8], std::uint8_t* out) {
    transposeBits(p);
    for (std::size_t l = 0; l < lanesOf<W>; ++l)
        for (int b = 0; b < 4; ++b) {
            std::uint64_t even, odd;
            if constexpr (lanesOf<W> == 1) {
                even = separateColumns(p[b]);
                odd = separateColumns(p[4 + b]);
            } else {
                even = separateColumns(p[b][l]);
                odd = separateColumns(p[4 + b][l]);
            }
            std::uint8_t* block = out + blockSize * (4 * l + b);
            store64_le(block, (even & 0xFFFFFFFF) | odd << 32);
            store64_le(block + 8, even >> 32 | (odd & 0xFFFFFFFF00000000));
        }
}

// One lane of each round key's planes: the drifted key's columns as every block's, transposed.
inline void lanePlaneRoundKeys(const AesEngine& context, KeyPlanes<std::uint64_t>& planes) {
    for (int round = 0; round <= context.rounds; ++round) {
        std::uint8_t key[blockSize];
        driftedRoundKey(context, round, key);
        std::uint64_t words[8];
        columnWords(key, words[0], words[4]);
        for (int b = 1; b < 4; ++b) {
            words[b] = words[0];
            words[4 + b] = words[4];
        }
        transposeBits(words);
        std::copy(std::begin(words), std::end(words), planes[round].begin());
        wipe(key, sizeof key);
        wipeObject(words);
    }
}

template <typename W>
void cryptBlocksSliced(const AesEngine& context, std::uint8_t* blocks, std::size_t blockCount, Direction direction) {
    constexpr std::size_t batch = 4 * lanesOf<W>;
    KeyPlanes<std::uint64_t> keys;
    lanePlaneRoundKeys(context, keys);
    W p[8];
    std::uint8_t partial[batch * blockSize];
    inBatches<batch>(blocks, blockCount, partial, [&](std::uint8_t* work) {
        loadLanePlanes(work, p);
        if (direction == Direction::encipher)
            encipherPlanes<LaneMoves>(p, keys, context.rounds);
        else
            decipherPlanes<LaneMoves>(p, keys, context.rounds);
        storeLanePlanes(p, work);
    });
    wipeObject(keys);
    wipeObject(p);
    wipeObject(partial);
}

#if defined(__SSE2__) || defined(__ARM_NEON)
// Two lanes in one 128-bit register, which every x86-64 and AArch64 processor has.
using TwoLanes = std::uint64_t __attribute__((vector_size(16)));

// A call of one lane's four blocks or fewer runs in one lane rather than padded to eight.
void cryptBlocksTwoLanes(const AesEngine& context, std::uint8_t* blocks, std::size_t blockCount, Direction direction) {
    if (blockCount <= 4)
        cryptBlocksSliced<std::uint64_t>(context, blocks, blockCount, direction);
    else
        cryptBlocksSliced<TwoLanes>(context, blocks, blockCount, direction);
}
#endif

// The key schedule's two primitives on its big-endian words, computed as the blocks are.
// SubWord needs no transposition: the word shifted right by k serves as plane k, since bit 8i
// of it is bit k of byte i. The circuit works on every bit alike, so the other 28 bits of
// each plane compute alongside and are masked off at the end.
std::uint32_t subWordSliced(std::uint32_t w) {
    std::uint32_t planes[8];
    for (int k = 0; k < 8; ++k) planes[7 - k] = w >> k;
    substitutePlanes(planes);
    std::uint32_t substituted = 0;
    for (int k = 0; k < 8; ++k) substituted |= (planes[7 - k] & 0x01010101u) << k;
    return substituted;
}

}  // namespace

std::uint32_t inverseMixColumnSliced(std::uint32_t w) {
    return __builtin_bswap32(static_cast<std::uint32_t>(inverseMixColumns(std::uint64_t{__builtin_bswap32(w)})));
}

bool setKeySliced(AesEngine& engine, std::span<const std::uint8_t> key, Direction use) {
    return expandKey<subWordSliced, inverseMixColumnSliced>(engine, key, use);
}

namespace {

template <BlocksFunction CryptBlocks>
constexpr Path slicedPath(const char* name) {
    return {name, setKeySliced, CryptBlocks, keyAndCryptByEngine<setKeySliced, CryptBlocks>};
}

}  // namespace

std::optional<Path> bitslicedPath() { return slicedPath<cryptBlocksSliced<std::uint64_t>>("bitsliced"); }

std::optional<Path> bitslicedTwoLanesPath() {
#if defined(__SSE2__) || defined(__ARM_NEON)
    return slicedPath<cryptBlocksTwoLanes>("bitsliced-2x64");
#else
    return std::nullopt;
#endif
}

}  // namespace tessaly::aes
