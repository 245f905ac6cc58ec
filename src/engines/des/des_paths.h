// Inside the DES engine: the engines' members and the registry of paths, templates over P,
// and the offer of each path's file (see engines/common/paths.h). des.cpp builds them for the
// library's P; the tests build them for FIPS 46-3's, so that none of that ships.
#pragma once

#include "engines/common/isa.h"
#include "engines/common/paths.h"
#include "engines/common/wipe.h"
#include "engines/des/des.h"
#include "engines/des/des_tables.h"

#include <optional>

namespace tessaly::des {

// Defined in des_avx512.h, built for the library's P in des_avx512.cpp.
template <const PTable& P>
std::optional<BasicPath<P>> avx512Path();

// Built once, on the first call, in a function-local static: the tables path is offered first,
// then on x86 the AVX-512 path, which avx512Path gives as nullopt when the CPU lacks AVX-512.
template <const PTable& P>
const cpu::PathList<BasicPath<P>, 2>& pathsFor() {
    static const cpu::PathList<BasicPath<P>, 2> list = [] {
        cpu::PathList<BasicPath<P>, 2> list;
        list.offer(tablesPath<P>());
#if TESSALY_X86
        list.offer(avx512Path<P>());
#endif
        return list;
    }();
    return list;
}

template <const PTable& P>
std::span<const BasicPath<P>> availablePathsFor() {
    return pathsFor<P>().all();
}

template <const PTable& P>
const BasicPath<P>& activePathFor() {
    return pathsFor<P>().active();
}

// ---- the engines, for any P ----------------------------------------------------------------

template <const PTable& P>
void BasicDesEngine<P>::setKey(std::span<const std::uint8_t, keySize> key) {
    // Big-endian, so the key's first byte holds bits 1 to 8 in the numbering selectBits and the
    // FIPS tables use.
    const std::uint64_t keyBits = std::uint64_t{load32_be(key.data())} << 32 | load32_be(key.data() + 4);
    // PC1 keeps 56 of the 64 bits; the top 28 of the result are C and the low 28 are D.
    const std::uint64_t halves = selectBits(keyBits, 64, permutedChoice1);
    std::uint32_t c = static_cast<std::uint32_t>(halves >> 28), d = static_cast<std::uint32_t>(halves & 0x0FFFFFFF);
    for (int n = 0; n < 16; ++n) {
        const int by = keyRotations[n];
        // A left rotation within 28 bits: for by = 2, the bits shifted past bit 27 come back in
        // through c >> 26, and the mask drops what was shifted above bit 27.
        c = (c << by | c >> (28 - by)) & 0x0FFFFFFF;
        d = (d << by | d >> (28 - by)) & 0x0FFFFFFF;
        const std::uint64_t subkey = selectBits(std::uint64_t{c} << 28 | d, 56, permutedChoice2);
        const auto group = [&](int i) { return static_cast<std::uint32_t>(subkey >> (48 - 6 * i) & 63); };
        // Laid out for f and slicedPass: word 2n holds groups 1, 3, 5 and 7 one per byte, top byte
        // first, and word 2n + 1 holds the even groups; group 1 is the subkey's top six bits.
        roundKeys[2 * n] = group(1) << 24 | group(3) << 16 | group(5) << 8 | group(7);
        roundKeys[2 * n + 1] = group(2) << 24 | group(4) << 16 | group(6) << 8 | group(8);
    }
    // C and D are key material and would otherwise stay in the frame.
    wipeObject(c);
    wipeObject(d);
}

template <const PTable& P>
void BasicDesEngine<P>::cryptBlocks(std::uint8_t* blocks, std::size_t blockCount, Direction direction,
                                    const BasicPath<P>& path) const {
    // Plain DES is one pass over one schedule.
    const std::uint32_t* keys[] = {roundKeys.data()};
    path.run(blocks, blockCount, keys, &direction, 1);
}

template <const PTable& P>
void BasicDesEngine<P>::cryptBlocks(std::uint8_t* blocks, std::size_t blockCount, Direction direction) const {
    cryptBlocks(blocks, blockCount, direction, activePathFor<P>());
}

template <const PTable& P>
void BasicTripleDesEngine<P>::setKey(std::span<const std::uint8_t, keySize> key) {
    first.setKey(key.template first<8>());
    second.setKey(key.template last<8>());
}

template <const PTable& P>
void BasicTripleDesEngine<P>::cryptBlocks(std::uint8_t* blocks, std::size_t blockCount, Direction direction,
                                          const BasicPath<P>& path) const {
    // Passes one and three both use the first engine's schedule, taken from the key's first eight
    // bytes.
    const std::uint32_t* keys[] = {first.roundKeys.data(), second.roundKeys.data(), first.roundKeys.data()};
    // The middle pass runs the other way, so deciphering undoes enciphering pass by pass.
    const Direction directions[] = {direction, opposite(direction), direction};
    path.run(blocks, blockCount, keys, directions, 3);
}

template <const PTable& P>
void BasicTripleDesEngine<P>::cryptBlocks(std::uint8_t* blocks, std::size_t blockCount, Direction direction) const {
    cryptBlocks(blocks, blockCount, direction, activePathFor<P>());
}

}  // namespace tessaly::des
