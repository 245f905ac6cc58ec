// Every fast path against its plain twin: AES (and the plain path against OpenSSL where the
// suite has it), bitsliced DES against the tables, Blowfish's batches against one block at a
// time, and every SHA-256 compression path. Built into the native suite, and for each Windows
// target into core_paths_tests, which runs that target's own compile of every kernel the
// processor has; the DLL suites reach only the fastest.
#include <gtest/gtest.h>
#ifdef TESSALY_TEST_OPENSSL
#include <openssl/evp.h>
#endif

#include <array>
#include <random>
#include <string>
#include <vector>

#include "common/test_vectors.h"
#include "engines/aes/aes.h"
#include "engines/blowfish/blowfish.h"
#include "engines/des/des.h"
#include "engines/sha256/sha256.h"

namespace tessaly {
namespace {

using testing::randomBytes;

// What AES in electronic-codebook order makes of `data`: OpenSSL's answer where the suite
// links it, else the plain bitsliced path's (which the native suite holds to OpenSSL's).
std::vector<std::uint8_t> aesReference(const std::vector<std::uint8_t>& key, const std::vector<std::uint8_t>& data,
                                       Direction direction) {
#ifdef TESSALY_TEST_OPENSSL
    const EVP_CIPHER* cipher = key.size() == 16   ? EVP_aes_128_ecb()
                               : key.size() == 24 ? EVP_aes_192_ecb()
                                                  : EVP_aes_256_ecb();
    std::vector<std::uint8_t> out(data.size() + 16);
    int written = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), nullptr, direction == Direction::encipher ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, out.data(), &written, data.data(), static_cast<int>(data.size()));
    EVP_CIPHER_CTX_free(ctx);
    out.resize(data.size());
    return out;
#else
    const aes::Path& plain = aes::availablePaths()[0];
    aes::AesEngine engine;
    EXPECT_TRUE(plain.setKey(engine, key, direction));
    auto out = data;
    plain.cryptBlocks(engine, out.data(), out.size() / aes::blockSize, direction);
    return out;
#endif
}

// Every path, the plain bitsliced one included, with its own key set-up: every key size, both
// directions, and every count of blocks around the batches of the paths (4, 6, 8, 12, 16 and
// 24 blocks).
TEST(Aes, EveryPathMatchesTheReference) {
    const auto paths = aes::availablePaths();
    ASSERT_STREQ(paths[0].name, "bitsliced");
    std::mt19937 rng(1);
    for (int round = 0; round < 150; ++round) {
        const std::size_t keySize = std::vector<std::size_t>{16, 24, 32}[round % 3];
        const auto key = randomBytes(rng, keySize);
        const std::size_t blocks = round % 38;
        const auto data = randomBytes(rng, blocks * 16);
        for (const Direction direction : {Direction::encipher, Direction::decipher}) {
            const auto expected = aesReference(key, data, direction);
            for (const auto& path : paths) {
                const auto context = [&] {
                    return std::string(path.name) + " with " + std::to_string(key.size()) + "-byte key, " +
                           std::to_string(blocks) + " blocks, " +
                           (direction == Direction::encipher ? "encipher" : "decipher");
                };
                aes::AesEngine engine;
                ASSERT_TRUE(path.setKey(engine, key, Direction::decipher));
                auto actual = data;
                path.cryptBlocks(engine, actual.data(), blocks, direction);
                EXPECT_EQ(actual, expected) << context();
                // Keyed in the same call, the blocks split in two runs as a short last block is.
                auto inOneCall = data;
                const std::size_t firstRun = blocks / 2;
                ASSERT_TRUE(path.keyAndCrypt(key.data(), key.size(), direction, inOneCall.data(), firstRun,
                                             inOneCall.data() + 16 * firstRun, blocks - firstRun));
                EXPECT_EQ(inOneCall, expected) << context() << ", keyed in the call";
            }
        }
    }
}

// The bitsliced path against the tables, for both P tables, single and triple DES, both
// directions, on counts of blocks around its batch of 512.
template <const des::PTable& P, template <const des::PTable&> typename Engine>
void expectBitslicedMatchesTables(std::mt19937& rng) {
    const auto paths = des::availablePathsFor<P>();
    for (const std::size_t blocks :
         {des::bitslicedBatch - 1, des::bitslicedBatch, des::bitslicedBatch + 5, 3 * des::bitslicedBatch + 7}) {
        constexpr std::size_t keySize = Engine<P>::keySize;
        auto key = randomBytes(rng, keySize);
        Engine<P> engine;
        engine.setKey(std::span<const std::uint8_t, keySize>(key.data(), keySize));
        const auto data = randomBytes(rng, blocks * des::blockSize);
        for (auto direction : {Direction::encipher, Direction::decipher}) {
            auto tables = data, sliced = data;
            engine.cryptBlocks(tables.data(), blocks, direction, paths.front());
            engine.cryptBlocks(sliced.data(), blocks, direction, paths.back());
            ASSERT_EQ(sliced, tables) << blocks << " blocks, " << keySize << "-byte key";
        }
    }
}

TEST(Des, BitslicedPathMatchesTheTables) {
    if (des::availablePaths().size() < 2) GTEST_SKIP() << "no AVX-512 here: only the tables run";
    std::mt19937 rng(31);
    for (int round = 0; round < 3; ++round) {
        expectBitslicedMatchesTables<des::libraryP, des::BasicDesEngine>(rng);
        expectBitslicedMatchesTables<des::standardP, des::BasicDesEngine>(rng);
        expectBitslicedMatchesTables<des::libraryP, des::BasicTripleDesEngine>(rng);
        expectBitslicedMatchesTables<des::standardP, des::BasicTripleDesEngine>(rng);
    }
}

// Blocks go through eight, four or one at a time; every count around those batches gives what
// each block alone gives, both ways.
TEST(Blowfish, BatchesMatchOneBlockAtATime) {
    std::mt19937 rng(7);
    blowfish::BlowfishEngine engine;
    engine.setKey(randomBytes(rng, 13));
    for (std::size_t blocks = 0; blocks <= 27; ++blocks) {
        const auto data = randomBytes(rng, 8 * blocks);
        for (const Direction direction : {Direction::encipher, Direction::decipher}) {
            auto batched = data, single = data;
            engine.cryptBlocks(batched.data(), blocks, direction);
            for (std::size_t i = 0; i < blocks; ++i) engine.cryptBlocks(single.data() + 8 * i, 1, direction);
            EXPECT_EQ(batched, single) << blocks << " blocks";
        }
    }
}

TEST(Sha256, EveryCompressionPathGivesTheSameState) {
    const auto paths = sha256::availablePaths();
    ASSERT_STREQ(paths[0].name, "portable");
    if (paths.size() == 1) GTEST_SKIP() << "this processor has no SHA extensions; only the portable path runs";
    std::mt19937 rng(11);
    for (int round = 0; round < 500; ++round) {
        std::array<std::uint32_t, 8> start;
        for (auto& word : start) word = rng();
        const std::size_t blocks = 1 + rng() % 5;
        const auto data = randomBytes(rng, blocks * 64);
        auto expected = start;
        paths[0].compress(expected, data.data(), blocks);
        for (const auto& path : paths.subspan(1)) {
            auto state = start;
            path.compress(state, data.data(), blocks);
            EXPECT_EQ(state, expected) << path.name;
        }
    }
}

}  // namespace
}  // namespace tessaly
