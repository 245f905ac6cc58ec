// The AES paths of SSSE3 and AVX2 (x86 only): eight or sixteen blocks as bit planes in vector
// registers, whose row and column moves are byte shuffles, and calls of a few blocks one block
// at a time with the S-box looked up by byte shuffles in registers, never in memory.
#include "engines/aes/aes_paths.h"
#include "engines/aes/aes_planes.h"
#include "engines/aes/aes_x86.h"
#include "engines/common/cpu_features.h"

#if defined(__GNUC__)
// GCC and Clang warn that the bitsliced helpers would pass SixteenBlocks (a YMM vector) by
// value in code built without AVX. None of them is emitted out of line: all are flattened into
// the AVX2 kernel, which is the one caller.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace tessaly::aes {
namespace {

// ---- bitsliced in planes, with byte shuffles (SSSE3, AVX2) --------------------------------
// Eight blocks, one to a register, become eight bit planes once on the way in (the same bit
// transposition as above: plane k, byte m, bit j is bit k of byte m of block j). Each of the
// moves is then one PSHUFB of a plane's bytes. A YMM register holds a second group of eight
// blocks in its upper half, which PSHUFB treats alike.

using EightBlocks = std::uint64_t __attribute__((vector_size(16)));
using SixteenBlocks = std::uint64_t __attribute__((vector_size(32)));
using ByteIndices = std::array<std::uint8_t, 16>;

// In place, by reference: Clang refuses YMM vectors by value in the helpers, which are built
// without AVX until flattened into the kernel.
TESSALY_TARGET_SSSE3 inline void shuffleBytes(EightBlocks& x, const ByteIndices& to) {
    const __m128i indices = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to.data()));
    x = reinterpret_cast<EightBlocks>(_mm_shuffle_epi8(reinterpret_cast<__m128i>(x), indices));
}
TESSALY_TARGET_AVX2 inline void shuffleBytes(SixteenBlocks& x, const ByteIndices& to) {
    const __m256i indices = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(to.data())));
    x = reinterpret_cast<SixteenBlocks>(_mm256_shuffle_epi8(reinterpret_cast<__m256i>(x), indices));
}

// Byte 4c + r of a block is row r of column c. Each table names the byte that lands there.
template <typename Place>
constexpr ByteIndices byteIndices(Place place) {
    ByteIndices to{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) to[4 * column + row] = static_cast<std::uint8_t>(place(column, row));
    return to;
}
template <int Times>
constexpr ByteIndices shiftRowsIndices = byteIndices([](int c, int r) { return 4 * ((c + Times * r) % 4) + r; });
template <int Rows, int Columns>
constexpr ByteIndices rowsAndColumnsUpIndices = byteIndices([](int c, int r) {
    return 4 * ((c + Columns) % 4) + (r + Rows) % 4;
});

struct ByteShuffles {
    template <int Rows, int Columns, typename W>
    static void rowsAndColumnsUp(W& x) {
        shuffleBytes(x, rowsAndColumnsUpIndices<Rows, Columns>);
    }
    template <int Times, typename W>
    static void shiftRows(W& x) {
        shuffleBytes(x, shiftRowsIndices<Times>);
    }
};

// Plane k of a round key: byte m all ones where bit k of the drifted key's byte m is set, for
// every block.
template <typename W>
void planeRoundKeys(const AesEngine& context, KeyPlanes<W>& planes) {
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    for (int round = 0; round <= context.rounds; ++round) {
        std::uint8_t key[blockSize];
        driftedRoundKey(context, round, key);
        Bytes bytes;
        std::memcpy(&bytes, key, sizeof key);
        for (int k = 0; k < 8; ++k) {
            const Bytes bit = Bytes{} + static_cast<std::uint8_t>(1u << k);
            const Bytes plane = reinterpret_cast<Bytes>((bytes & bit) == bit);
            for (std::size_t half = 0; half < sizeof(W); half += 16)
                std::memcpy(reinterpret_cast<std::uint8_t*>(&planes[round][k]) + half, &plane, 16);
        }
        wipe(key, sizeof key);
    }
}

// Register j holds block j (and in a YMM register's upper half block j + 8).
template <typename W>
void cryptBlocksPlanes(const AesEngine& context, std::uint8_t* blocks, std::size_t blockCount, Direction direction) {
    constexpr std::size_t groups = sizeof(W) / 16, batch = 8 * groups;
    KeyPlanes<W> keys;
    planeRoundKeys(context, keys);
    W p[8];
    std::uint8_t partial[batch * blockSize];
    inBatches<batch>(blocks, blockCount, partial, [&](std::uint8_t* work) {
        for (int j = 0; j < 8; ++j)
            for (std::size_t g = 0; g < groups; ++g)
                std::memcpy(reinterpret_cast<std::uint8_t*>(&p[j]) + 16 * g, work + blockSize * (8 * g + j), blockSize);
        transposeBits(p);
        if (direction == Direction::encipher)
            encipherPlanes<ByteShuffles>(p, keys, context.rounds);
        else
            decipherPlanes<ByteShuffles>(p, keys, context.rounds);
        transposeBits(p);
        for (int j = 0; j < 8; ++j)
            for (std::size_t g = 0; g < groups; ++g)
                std::memcpy(work + blockSize * (8 * g + j), reinterpret_cast<const std::uint8_t*>(&p[j]) + 16 * g,
                            blockSize);
    });
    wipeObject(keys);
    wipeObject(p);
    wipeObject(partial);
}

// Flattened, so that every helper is compiled for the kernel's instruction set inside it.
[[gnu::flatten]] TESSALY_TARGET_SSSE3 void cryptBlocksPlanesSsse3(const AesEngine& context, std::uint8_t* blocks,
                                                                  std::size_t blockCount, Direction direction) {
    cryptBlocksPlanes<EightBlocks>(context, blocks, blockCount, direction);
}
[[gnu::flatten]] TESSALY_TARGET_AVX2 void cryptBlocksPlanesAvx2(const AesEngine& context, std::uint8_t* blocks,
                                                                std::size_t blockCount, Direction direction) {
    cryptBlocksPlanes<SixteenBlocks>(context, blocks, blockCount, direction);
    _mm256_zeroupper();
}

// ---- a block at a time, the S-box by byte shuffles (SSSE3, AVX2) -------------------------
// For calls of a few blocks, where a batch of bit planes would mostly transform padding, and
// for the key schedule's SubWord. The S-box is a PSHUFB lookup in each row of sixteen entries
// that share a high nibble. A row's lookup keeps only the bytes of its own high nibble: PSHUFB
// zeroes a byte whose index has its top bit set, and the byte XOR the row's nibble, plus 0x70
// with saturation, has that bit set for every other row. Every row is loaded whole, so no
// address depends on a byte. SSSE3 looks up one row at a time; AVX2 two, one in each lane.
// Blocks are deciphered by the direct inverse cipher, on the encipher keys taken backwards.

using TableRows = std::array<ByteIndices, 16>;
using RowPairs = std::array<std::array<std::uint8_t, 32>, 8>;  // rows h and h + 8

constexpr TableRows rowsOf(const std::array<std::uint8_t, 256>& table) {
    TableRows rows{};
    for (int x = 0; x < 256; ++x) rows[x >> 4][x & 15] = table[x];
    return rows;
}
constexpr RowPairs pairsOf(const TableRows& rows) {
    RowPairs pairs{};
    for (int h = 0; h < 8; ++h)
        for (int i = 0; i < 16; ++i) {
            pairs[h][i] = rows[h][i];
            pairs[h][16 + i] = rows[h + 8][i];
        }
    return pairs;
}
constexpr TableRows sboxRows = rowsOf(sbox), inverseSboxRows = rowsOf(inverseSbox);
constexpr RowPairs sboxRowPairs = pairsOf(sboxRows), inverseSboxRowPairs = pairsOf(inverseSboxRows);

TESSALY_TARGET_SSSE3 inline __m128i loadBytes(const ByteIndices& bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data()));
}

// Two accumulators halve the chain of ORs.
struct ShuffledSsse3 {
    template <bool Inverse>
    TESSALY_TARGET_SSSE3 static __m128i substitute(__m128i x) {
        const TableRows& rows = Inverse ? inverseSboxRows : sboxRows;
        const __m128i otherRows = _mm_set1_epi8(0x70);
        __m128i even = _mm_setzero_si128(), odd = _mm_setzero_si128();
#pragma GCC unroll 16
        for (int h = 0; h < 16; h += 2) {
            const __m128i evenNibble = _mm_set1_epi8(static_cast<char>(h << 4));
            const __m128i oddNibble = _mm_set1_epi8(static_cast<char>((h + 1) << 4));
            const __m128i atEven = _mm_adds_epu8(_mm_xor_si128(x, evenNibble), otherRows);
            const __m128i atOdd = _mm_adds_epu8(_mm_xor_si128(x, oddNibble), otherRows);
            even = _mm_or_si128(even, _mm_shuffle_epi8(loadBytes(rows[h]), atEven));
            odd = _mm_or_si128(odd, _mm_shuffle_epi8(loadBytes(rows[h + 1]), atOdd));
        }
        return _mm_or_si128(even, odd);
    }
};

struct ShuffledAvx2 {
    template <bool Inverse>
    TESSALY_TARGET_AVX2 static __m128i substitute(__m128i x) {
        const RowPairs& pairs = Inverse ? inverseSboxRowPairs : sboxRowPairs;
        const __m256i both = _mm256_broadcastsi128_si256(x), otherRows = _mm256_set1_epi8(0x70);
        const __m256i upperLane = _mm256_setr_epi64x(0, 0, -1, -1);
        __m256i even = _mm256_setzero_si256(), odd = _mm256_setzero_si256();
#pragma GCC unroll 8
        for (int h = 0; h < 8; h += 2) {
            // Row h in the lower lane, row h + 8 in the upper: the nibbles differ by 8.
            const __m256i evenNibbles = _mm256_xor_si256(_mm256_set1_epi8(static_cast<char>(h << 4)),
                                                         _mm256_and_si256(upperLane, _mm256_set1_epi8(-128)));
            const __m256i oddNibbles = _mm256_add_epi8(evenNibbles, _mm256_set1_epi8(16));
            const __m256i evenRows = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs[h].data()));
            const __m256i oddRows = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs[h + 1].data()));
            const __m256i atEven = _mm256_adds_epu8(_mm256_xor_si256(both, evenNibbles), otherRows);
            const __m256i atOdd = _mm256_adds_epu8(_mm256_xor_si256(both, oddNibbles), otherRows);
            even = _mm256_or_si256(even, _mm256_shuffle_epi8(evenRows, atEven));
            odd = _mm256_or_si256(odd, _mm256_shuffle_epi8(oddRows, atOdd));
        }
        const __m256i all = _mm256_or_si256(even, odd);
        return _mm_or_si128(_mm256_castsi256_si128(all), _mm256_extracti128_si256(all, 1));
    }
};

TESSALY_TARGET_SSSE3 inline __m128i timesXBytes(__m128i x) {
    const __m128i reduce = _mm_and_si128(_mm_cmpgt_epi8(_mm_setzero_si128(), x), _mm_set1_epi8(0x1B));
    return _mm_xor_si128(_mm_add_epi8(x, x), reduce);
}

// 2a_r + 3a_{r+1} + a_{r+2} + a_{r+3} in every column, as mixColumns above.
TESSALY_TARGET_SSSE3 inline __m128i mixColumnsBytes(__m128i a) {
    const __m128i upOne = _mm_shuffle_epi8(a, loadBytes(rowsAndColumnsUpIndices<1, 0>));
    const __m128i upTwo = _mm_shuffle_epi8(a, loadBytes(rowsAndColumnsUpIndices<2, 0>));
    const __m128i upThree = _mm_shuffle_epi8(upOne, loadBytes(rowsAndColumnsUpIndices<2, 0>));
    return _mm_xor_si128(_mm_xor_si128(timesXBytes(_mm_xor_si128(a, upOne)), upOne), _mm_xor_si128(upTwo, upThree));
}

// InvMixColumns is MixColumns after adding x^2 (a_r + a_{r+2}) to every byte.
TESSALY_TARGET_SSSE3 inline __m128i inverseMixColumnsBytes(__m128i a) {
    const __m128i upTwo = _mm_shuffle_epi8(a, loadBytes(rowsAndColumnsUpIndices<2, 0>));
    return mixColumnsBytes(_mm_xor_si128(a, timesXBytes(timesXBytes(_mm_xor_si128(a, upTwo)))));
}

template <typename Shuffled>
TESSALY_TARGET_SSSE3 inline std::uint32_t subWordShuffled(std::uint32_t w) {
    const __m128i word = _mm_cvtsi32_si128(static_cast<int>(w));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(Shuffled::template substitute<false>(word)));
}

template <typename Shuffled, bool Rotate>
TESSALY_TARGET_SSSE3 inline __m128i nextRoundKeyShuffled(__m128i previous, __m128i source, int roundConstant) {
    const __m128i substituted = Shuffled::template substitute<false>(broadcastLastWord<Rotate>(source));
    return prefixXorWith(previous, _mm_xor_si128(substituted, _mm_set1_epi32(roundConstant)));
}

// The encipher round keys in block byte order; 0 for a key of another size, else the number
// of rounds. A 192-bit key goes word by word through expandKey.
template <typename Shuffled>
TESSALY_TARGET_SSSE3 inline int roundKeysShuffled(const std::uint8_t* key, std::size_t keySize, __m128i (&keys)[15]) {
    const auto constantOf = [](int step) { return static_cast<int>(roundConstants[step] >> 24); };
    if (keySize == 16) {
        keys[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
        for (int round = 1; round <= 10; ++round)
            keys[round] = nextRoundKeyShuffled<Shuffled, true>(keys[round - 1], keys[round - 1], constantOf(round - 1));
        return 10;
    }
    if (keySize == 32) {
        keys[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
        keys[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 16));
        for (int pair = 1; pair <= 7; ++pair) {
            keys[2 * pair] =
                nextRoundKeyShuffled<Shuffled, true>(keys[2 * pair - 2], keys[2 * pair - 1], constantOf(pair - 1));
            if (pair < 7)
                keys[2 * pair + 1] = nextRoundKeyShuffled<Shuffled, false>(keys[2 * pair - 1], keys[2 * pair], 0);
        }
        return 14;
    }
    if (keySize != 24) return 0;
    AesEngine words;
    expandKey<subWordShuffled<Shuffled>, inverseMixColumnSliced>(words, {key, keySize}, Direction::encipher);
    loadRoundKeys(words.encipherKeys.data(), words.rounds, keys);
    wipeObject(words);
    return 12;
}

// keys: the encipher round keys in block byte order, whichever the direction.
template <typename Shuffled>
TESSALY_TARGET_SSSE3 inline void cryptBlocksShuffled(const __m128i* keys, int rounds, std::uint8_t* blocks,
                                                     std::size_t blockCount, Direction direction) {
    const __m128i shift = loadBytes(shiftRowsIndices<1>), unshift = loadBytes(shiftRowsIndices<3>);
    for (std::size_t i = 0; i < blockCount; ++i) {
        auto* block = reinterpret_cast<__m128i*>(blocks + blockSize * i);
        __m128i s = _mm_loadu_si128(block);
        if (direction == Direction::encipher) {
            s = _mm_xor_si128(s, keys[0]);
            for (int round = 1; round < rounds; ++round)
                s = _mm_xor_si128(mixColumnsBytes(_mm_shuffle_epi8(Shuffled::template substitute<false>(s), shift)),
                                  keys[round]);
            s = _mm_xor_si128(_mm_shuffle_epi8(Shuffled::template substitute<false>(s), shift), keys[rounds]);
        } else {
            s = _mm_xor_si128(s, keys[rounds]);
            for (int round = rounds - 1; round > 0; --round)
                s = inverseMixColumnsBytes(
                    _mm_xor_si128(_mm_shuffle_epi8(Shuffled::template substitute<true>(s), unshift), keys[round]));
            s = _mm_xor_si128(_mm_shuffle_epi8(Shuffled::template substitute<true>(s), unshift), keys[0]);
        }
        _mm_storeu_si128(block, s);
    }
}

// The same from a keyed engine's words.
template <typename Shuffled>
TESSALY_TARGET_SSSE3 inline void cryptBlocksShuffled(const AesEngine& context, std::uint8_t* blocks,
                                                     std::size_t blockCount, Direction direction) {
    alignas(16) __m128i keys[15];
    loadRoundKeys(context.encipherKeys.data(), context.rounds, keys);
    cryptBlocksShuffled<Shuffled>(keys, context.rounds, blocks, blockCount, direction);
    wipeRoundKeys(keys);
}

// A short call, keyed in the call: the round keys are made in the form the rounds take and
// never pass through the engine's words.
template <typename Shuffled>
TESSALY_TARGET_SSSE3 inline bool keyAndCryptShuffled(const std::uint8_t* key, std::size_t keySize, Direction direction,
                                                     std::uint8_t* blocks, std::size_t blockCount, std::uint8_t* more,
                                                     std::size_t moreCount) {
    alignas(16) __m128i keys[15];
    const int rounds = roundKeysShuffled<Shuffled>(key, keySize, keys);
    if (rounds != 0) {
        cryptBlocksShuffled<Shuffled>(keys, rounds, blocks, blockCount, direction);
        if (moreCount != 0) cryptBlocksShuffled<Shuffled>(keys, rounds, more, moreCount, direction);
    }
    wipeRoundKeys(keys);
    return rounds != 0;
}

// The key schedule and the short calls with each path's own S-box lookups, flattened so that
// every helper is compiled for the instruction set of its caller.
template <typename Shuffled>
TESSALY_TARGET_SSSE3 inline bool setKeyShuffled(AesEngine& engine, std::span<const std::uint8_t> key, Direction use) {
    return expandKey<subWordShuffled<Shuffled>, inverseMixColumnSliced>(engine, key, use);
}
[[gnu::flatten]] TESSALY_TARGET_SSSE3 bool setKeyShuffledSsse3(AesEngine& engine, std::span<const std::uint8_t> key,
                                                               Direction use) {
    return setKeyShuffled<ShuffledSsse3>(engine, key, use);
}
[[gnu::flatten]] TESSALY_TARGET_AVX2 bool setKeyShuffledAvx2(AesEngine& engine, std::span<const std::uint8_t> key,
                                                             Direction use) {
    const bool keyed = setKeyShuffled<ShuffledAvx2>(engine, key, use);
    _mm256_zeroupper();
    return keyed;
}
[[gnu::flatten]] TESSALY_TARGET_SSSE3 void cryptBlocksShuffledSsse3(const AesEngine& context, std::uint8_t* blocks,
                                                                    std::size_t blockCount, Direction direction) {
    cryptBlocksShuffled<ShuffledSsse3>(context, blocks, blockCount, direction);
}
[[gnu::flatten]] TESSALY_TARGET_AVX2 void cryptBlocksShuffledAvx2(const AesEngine& context, std::uint8_t* blocks,
                                                                  std::size_t blockCount, Direction direction) {
    cryptBlocksShuffled<ShuffledAvx2>(context, blocks, blockCount, direction);
    _mm256_zeroupper();
}
[[gnu::flatten]] TESSALY_TARGET_SSSE3 bool keyAndCryptShuffledSsse3(const std::uint8_t* key, std::size_t keySize,
                                                                    Direction direction, std::uint8_t* blocks,
                                                                    std::size_t blockCount, std::uint8_t* more,
                                                                    std::size_t moreCount) {
    return keyAndCryptShuffled<ShuffledSsse3>(key, keySize, direction, blocks, blockCount, more, moreCount);
}
[[gnu::flatten]] TESSALY_TARGET_AVX2 bool keyAndCryptShuffledAvx2(const std::uint8_t* key, std::size_t keySize,
                                                                  Direction direction, std::uint8_t* blocks,
                                                                  std::size_t blockCount, std::uint8_t* more,
                                                                  std::size_t moreCount) {
    const bool keyed = keyAndCryptShuffled<ShuffledAvx2>(key, keySize, direction, blocks, blockCount, more, moreCount);
    _mm256_zeroupper();
    return keyed;
}

// A bit-plane kernel for all but short calls, which go a block at a time.
template <BlocksFunction Short, BlocksFunction Planes>
void cryptBlocksPlanesOrShuffled(const AesEngine& context, std::uint8_t* blocks, std::size_t blockCount,
                                 Direction direction) {
    if (blockCount <= shortCallBlocks)
        Short(context, blocks, blockCount, direction);
    else
        Planes(context, blocks, blockCount, direction);
}

template <SetKeyFunction SetKey, BlocksFunction Short, BlocksFunction Planes, KeyAndCryptFunction ShortKeyAndCrypt>
bool keyAndCryptPlanesOrShuffled(const std::uint8_t* key, std::size_t keySize, Direction direction,
                                 std::uint8_t* blocks, std::size_t blockCount, std::uint8_t* more,
                                 std::size_t moreCount) {
    if (blockCount + moreCount <= shortCallBlocks)
        return ShortKeyAndCrypt(key, keySize, direction, blocks, blockCount, more, moreCount);
    return keyAndCryptByEngine<SetKey, cryptBlocksPlanesOrShuffled<Short, Planes>>(key, keySize, direction, blocks,
                                                                                   blockCount, more, moreCount);
}

template <SetKeyFunction SetKey, BlocksFunction Short, BlocksFunction Planes, KeyAndCryptFunction ShortKeyAndCrypt>
constexpr Path planesPath(const char* name) {
    return {name, SetKey, cryptBlocksPlanesOrShuffled<Short, Planes>,
            keyAndCryptPlanesOrShuffled<SetKey, Short, Planes, ShortKeyAndCrypt>};
}

}  // namespace

std::optional<Path> bitslicedSsse3Path() {
    if (!cpu::features().ssse3) return std::nullopt;
    return planesPath<setKeyShuffledSsse3, cryptBlocksShuffledSsse3, cryptBlocksPlanesSsse3, keyAndCryptShuffledSsse3>(
        "bitsliced-ssse3");
}

std::optional<Path> bitslicedAvx2Path() {
    if (!cpu::features().ssse3 || !cpu::features().avx2) return std::nullopt;
    return planesPath<setKeyShuffledAvx2, cryptBlocksShuffledAvx2, cryptBlocksPlanesAvx2, keyAndCryptShuffledAvx2>(
        "bitsliced-avx2");
}

}  // namespace tessaly::aes
