// The SHA-256 compression on 64-bit Arm's cryptographic extension (SHA256H, SHA256H2 and the
// two schedule instructions).
#include "engines/common/cpu_features.h"
#include "engines/sha256/sha256_paths.h"

#include <arm_neon.h>

namespace tessaly::sha256 {
namespace {

TESSALY_TARGET_ARM_SHA2 void compressArmCe(std::array<std::uint32_t, 8>& state, const std::uint8_t* blocks,
                                           std::size_t blockCount) {
    // The instructions keep the state as (a, b, c, d) and (e, f, g, h), a in the lowest lane.
    uint32x4_t abcd = vld1q_u32(&state[0]);
    uint32x4_t efgh = vld1q_u32(&state[4]);
    for (; blockCount > 0; --blockCount, blocks += blockSize) {
        const uint32x4_t abcdBefore = abcd, efghBefore = efgh;
        uint32x4_t m[4];
        // The message's words are big-endian.
        for (int i = 0; i < 4; ++i) m[i] = vreinterpretq_u32_u8(vrev32q_u8(vld1q_u8(blocks + 16 * i)));
        for (int group = 0; group < 16; ++group) {
            const uint32x4_t words = vaddq_u32(m[group % 4], vld1q_u32(&roundConstants[4 * group]));
            // The four words of group + 4 replace this group's, from the three groups after it.
            if (group < 12) {
                m[group % 4] = vsha256su1q_u32(vsha256su0q_u32(m[group % 4], m[(group + 1) % 4]), m[(group + 2) % 4],
                                               m[(group + 3) % 4]);
            }
            const uint32x4_t abcdIn = abcd;
            abcd = vsha256hq_u32(abcd, efgh, words);
            efgh = vsha256h2q_u32(efgh, abcdIn, words);
        }
        abcd = vaddq_u32(abcd, abcdBefore);
        efgh = vaddq_u32(efgh, efghBefore);
    }
    vst1q_u32(&state[0], abcd);
    vst1q_u32(&state[4], efgh);
}

}  // namespace

std::optional<Path> armCePath() {
    if (!cpu::features().armSha2) return std::nullopt;
    return Path{"arm-ce", compressArmCe};
}

}  // namespace tessaly::sha256
