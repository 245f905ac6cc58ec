// The AES-NI path (x86 only): the kernel of aes_ni.h, six blocks interleaved, keyed either
// from the engine's words or, for a call that brings its key, in the instructions' own form.
#include "engines/aes/aes_ni.h"
#include "engines/aes/aes_paths.h"
#include "engines/common/cpu_features.h"

namespace tessaly::aes {

std::optional<Path> aesNiPath() {
    const auto& cpu = cpu::features();
    if (!cpu.aesni || !cpu.ssse3 || !cpu.sse41) return std::nullopt;
    return Path{"aes-ni", setKeyAesNi, cryptBlocksNiPath<cryptBlocksNi<true>, cryptBlocksNi<false>>,
                keyAndCryptNiPath<cryptBlocksNi<true>, cryptBlocksNi<false>>, true};
}

}  // namespace tessaly::aes
