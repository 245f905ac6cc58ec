// The block-cipher engines: every AES path against the reference, bitsliced DES against the
// tables, every Blowfish path against one block at a time; where the suite links OpenSSL, DoAES
// equal to it, the DES engine over the FIPS P table equal to its DES (so the changed P entry is
// the only difference) and the Blowfish constants equal to its; many threads of first calls at
// once. Built into the native suite, and for each Windows target into core_paths_tests, which
// runs that target's own compile of every kernel the processor has (without OpenSSL); the DLL
// suites reach only the fastest.
#include <gtest/gtest.h>
#ifdef TESSALY_TEST_OPENSSL
#define OPENSSL_SUPPRESS_DEPRECATED  // DES_* and BF_* are the reference here
#include <openssl/blowfish.h>
#include <openssl/des.h>
#include <openssl/evp.h>
#endif

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engines/aes/aes.h"
#include "engines/blowfish/blowfish.h"
#include "engines/common/bytes.h"
#include "engines/des/des.h"
#include "common/test_vectors.h"
#include "tessaly.h"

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

// Every path, at every count around its batches (eight, four or one blocks on the plain path;
// two groups of sixteen, then masked groups, on the gathers), gives what the plain path gives
// each block alone, both ways; a masked group leaves the bytes past the last block alone.
TEST(Blowfish, EveryPathMatchesOneBlockAtATime) {
    std::mt19937 rng(7);
    blowfish::BlowfishEngine engine;
    engine.setKey(randomBytes(rng, 13));
    const blowfish::Path& plain = blowfish::availablePaths().front();
    for (const blowfish::Path& path : blowfish::availablePaths())
        for (std::size_t blocks = 0; blocks <= 70; ++blocks) {
            const auto data = randomBytes(rng, 8 * blocks + 8);
            for (const Direction direction : {Direction::encipher, Direction::decipher}) {
                auto batched = data, single = data;
                engine.cryptBlocks(batched.data(), blocks, direction, path);
                for (std::size_t i = 0; i < blocks; ++i) engine.cryptBlocks(single.data() + 8 * i, 1, direction, plain);
                EXPECT_EQ(batched, single) << path.name << ", " << blocks << " blocks";
            }
        }
}

#ifdef TESSALY_TEST_OPENSSL
TEST(Aes, AgreesWithOpenSsl) {
    std::mt19937 rng(2);
    for (int round = 0; round < 300; ++round) {
        const std::size_t keySize = std::vector<std::size_t>{16, 24, 32}[round % 3];
        const EVP_CIPHER* cipher = keySize == 16   ? EVP_aes_128_ecb()
                                   : keySize == 24 ? EVP_aes_192_ecb()
                                                   : EVP_aes_256_ecb();
        const auto key = randomBytes(rng, keySize);
        const auto data = randomBytes(rng, 16 * (1 + rng() % 40));
        std::vector<std::uint8_t> theirs(data.size() + 16);
        int written = 0;
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(ctx, cipher, nullptr, key.data(), nullptr);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_EncryptUpdate(ctx, theirs.data(), &written, data.data(), static_cast<int>(data.size()));
        EVP_CIPHER_CTX_free(ctx);
        theirs.resize(written);

        auto ours = data;
        DoAES(ours.data(), static_cast<std::int32_t>(ours.size()), key.data(), static_cast<std::int32_t>(keySize), 0);
        EXPECT_EQ(ours, theirs) << keySize;
        DoAES(ours.data(), static_cast<std::int32_t>(ours.size()), key.data(), static_cast<std::int32_t>(keySize), 1);
        EXPECT_EQ(ours, data);
    }
}

// With the FIPS P table the engine is standard DES, block for block and key for key.
TEST(Des, EngineOverTheStandardPIsOpenSslDes) {
    std::mt19937 rng(3);
    for (int round = 0; round < 500; ++round) {
        auto key = randomBytes(rng, 16);
        const auto data = randomBytes(rng, 8 * (1 + rng() % 8));
        des::StandardDesEngine k1;
        des::StandardTripleDesEngine k12;
        k1.setKey(std::span<const std::uint8_t, 8>(key.data(), 8));
        k12.setKey(std::span<const std::uint8_t, 16>(key.data(), 16));
        DES_cblock b1, b2;
        std::memcpy(b1, key.data(), 8);
        std::memcpy(b2, key.data() + 8, 8);
        DES_key_schedule s1, s2;
        DES_set_key_unchecked(&b1, &s1);
        DES_set_key_unchecked(&b2, &s2);

        auto single = data, triple = data;
        k1.cryptBlocks(single.data(), data.size() / 8, Direction::encipher);
        k12.cryptBlocks(triple.data(), data.size() / 8, Direction::encipher);
        for (std::size_t at = 0; at < data.size(); at += 8) {
            DES_cblock in, out, out3;
            std::memcpy(in, data.data() + at, 8);
            DES_ecb_encrypt(&in, &out, &s1, DES_ENCRYPT);
            DES_ecb3_encrypt(&in, &out3, &s1, &s2, &s1, DES_ENCRYPT);
            EXPECT_EQ(std::memcmp(single.data() + at, out, 8), 0) << "DES block " << at / 8;
            EXPECT_EQ(std::memcmp(triple.data() + at, out3, 8), 0) << "3DES block " << at / 8;
        }
        k1.cryptBlocks(single.data(), data.size() / 8, Direction::decipher);
        EXPECT_EQ(single, data);
    }
}

#endif  // TESSALY_TEST_OPENSSL

// Published-order Blowfish over the library's constants, to hold them against OpenSSL's.
struct PublishedBlowfish {
    blowfish::BlowfishEngine state;
    std::uint32_t f(std::uint32_t x) const {
        return ((state.s[0][x >> 24] + state.s[1][(x >> 16) & 255]) ^ state.s[2][(x >> 8) & 255]) + state.s[3][x & 255];
    }
    void encipher(std::uint32_t& l, std::uint32_t& r) const {
        for (int i = 0; i < 16; ++i) {
            l ^= state.p[i];
            r ^= f(l);
            std::swap(l, r);
        }
        std::swap(l, r);
        r ^= state.p[16];
        l ^= state.p[17];
    }
    void reset() {
        state.p = blowfish::initialP;
        state.s = blowfish::initialS;
    }
    explicit PublishedBlowfish(const std::vector<std::uint8_t>& key) {
        reset();
        for (std::size_t i = 0; i < 18; ++i) {
            std::uint32_t word = 0;
            for (std::size_t j = 0; j < 4; ++j) word = word << 8 | key[(4 * i + j) % key.size()];
            state.p[i] ^= word;
        }
        std::uint32_t l = 0, r = 0;
        for (std::size_t i = 0; i < 18; i += 2) encipher(l, r), state.p[i] = l, state.p[i + 1] = r;
        for (auto& box : state.s)
            for (std::size_t i = 0; i < 256; i += 2) encipher(l, r), box[i] = l, box[i + 1] = r;
    }
};

#ifdef TESSALY_TEST_OPENSSL
TEST(Blowfish, ConstantsAreThePublishedOnes) {
    std::mt19937 rng(4);
    for (int round = 0; round < 50; ++round) {
        const auto key = randomBytes(rng, 1 + rng() % 56);
        const PublishedBlowfish ours(key);
        BF_KEY theirs;
        BF_set_key(&theirs, static_cast<int>(key.size()), key.data());
        std::uint32_t l = rng(), r = rng();
        BF_LONG block[2] = {l, r};
        ours.encipher(l, r);
        BF_encrypt(block, &theirs);
        EXPECT_EQ(l, block[0]);
        EXPECT_EQ(r, block[1]);
    }
}

#endif

TEST(Blowfish, UnkeyedInBothByteOrders) {
    // The library's order gives 01 F5 D2 A3 C5 23 D4 B7; the published order, on the same
    // unkeyed tables, 70 6D 9F CC 17 92 D2 3A.
    std::uint8_t block[8] = {};
    DoBlowfish(block, 8, nullptr, 0, 0);
    const std::uint8_t library[8] = {0x01, 0xF5, 0xD2, 0xA3, 0xC5, 0x23, 0xD4, 0xB7};
    EXPECT_EQ(std::memcmp(block, library, 8), 0);
    PublishedBlowfish published({0});
    published.reset();
    std::uint32_t l = 0, r = 0;
    published.encipher(l, r);
    EXPECT_EQ(l, 0x706D9FCCu);
    EXPECT_EQ(r, 0x1792D23Au);
}

// Many threads make their first calls at once; each must get what a lone call gets.
TEST(Ciphers, ConcurrentCallsGiveLoneCallResults) {
    struct Job {
        std::vector<std::uint8_t> key, data, aesExpected, blowfishExpected;
    };
    std::mt19937 rng(6);
    std::vector<Job> jobs(16);
    for (auto& job : jobs) {
        job.key = randomBytes(rng, 32);
        job.data = randomBytes(rng, 4096);
    }
    const auto run = [](Job& job, std::vector<std::uint8_t>& aesOut, std::vector<std::uint8_t>& bfOut) {
        for (int repeat = 0; repeat < 20; ++repeat) {
            aesOut = job.data;
            bfOut = job.data;
            DoAES(aesOut.data(), 4096, job.key.data(), 8 * (1 + repeat % 4), repeat % 2);
            DoBlowfish(bfOut.data(), 4096, job.key.data(), 1 + repeat % 32, repeat % 2);
        }
    };
    std::vector<std::thread> threads;
    std::vector<std::vector<std::uint8_t>> aesOut(jobs.size()), bfOut(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i)
        threads.emplace_back(run, std::ref(jobs[i]), std::ref(aesOut[i]), std::ref(bfOut[i]));
    for (auto& thread : threads) thread.join();
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        std::vector<std::uint8_t> aesAlone, bfAlone;
        run(jobs[i], aesAlone, bfAlone);
        EXPECT_EQ(aesOut[i], aesAlone);
        EXPECT_EQ(bfOut[i], bfAlone);
    }
}

}  // namespace
}  // namespace tessaly
