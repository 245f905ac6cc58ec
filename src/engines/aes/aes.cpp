// The AES engine's registry: its paths in order, the plain bitsliced one first and the
// fastest last, and the engine calls, which run the last (see engines/common/paths.h). Each
// path lives in a file of its own: aes_bitsliced.cpp, aes_shuffled.cpp, aes_ni.cpp,
// aes_vaes.cpp and aes_armce.cpp, over the shared aes_circuit.h, aes_planes.h, aes_x86.h and
// aes_ni.h.
#include "engines/aes/aes.h"

#include "engines/aes/aes_paths.h"
#include "engines/common/paths.h"

namespace tessaly::aes {
namespace {

const cpu::PathList<Path, 7>& paths() {
    static const cpu::PathList<Path, 7> list = [] {
        cpu::PathList<Path, 7> list;
        list.offer(bitslicedPath());
        list.offer(bitslicedTwoLanesPath());
#if TESSALY_X86
        list.offer(bitslicedSsse3Path());
        list.offer(bitslicedAvx2Path());
        list.offer(aesNiPath());
        list.offer(vaesPath());
        list.offer(vaes512Path());
#endif
#if TESSALY_ARM64
        list.offer(armCePath());
#endif
        return list;
    }();
    return list;
}

}  // namespace

std::span<const Path> availablePaths() { return paths().all(); }

const Path& activePath() { return paths().active(); }

bool AesEngine::setKey(std::span<const std::uint8_t> key, Direction use) {
    return activePath().setKey(*this, key, use);
}

void AesEngine::cryptBlocks(std::uint8_t* blocks, std::size_t blockCount, Direction direction) const {
    activePath().cryptBlocks(*this, blocks, blockCount, direction);
}

bool keyAndCrypt(const std::uint8_t* key, std::size_t keySize, Direction direction, std::uint8_t* blocks,
                 std::size_t blockCount, std::uint8_t* more, std::size_t moreCount) {
    return activePath().keyAndCrypt(key, keySize, direction, blocks, blockCount, more, moreCount);
}

}  // namespace tessaly::aes
