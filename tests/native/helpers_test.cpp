// String searches and the wildcard matcher against plain references: the matcher against the
// recursive backtracker, the searches against naive scans.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/reference_matcher.h"
#include "common/test_vectors.h"
#include "tessaly.h"

namespace tessaly {
namespace {

using testing::randomBytes;
using Bytes = std::vector<std::uint8_t>;

// Texts and patterns from small alphabets that exercise every rule: case, classes, ranges,
// "-" and "]" in odd places, bytes above 0x7F, unclosed classes.
std::string randomString(std::mt19937& rng, const std::string& alphabet, std::size_t maxLength) {
    std::string s(rng() % (maxLength + 1), ' ');
    for (auto& c : s) c = alphabet[rng() % alphabet.size()];
    return s;
}

TEST(MatchPattern, AgreesWithTheRecursiveBacktrackerOnAMillionPairs) {
    const std::string textAlphabet = "aAbBzZ5 -]\\\x80\xE9\xFF";
    const std::string patternAlphabet = "aAbBzZ5*?[]-\\\x80\xE9\xFF**[[";
    std::mt19937 rng(4);
    for (int round = 0; round < 1000000; ++round) {
        const std::string text = randomString(rng, textAlphabet, 10);
        const std::string pattern = randomString(rng, patternAlphabet, 9);
        ASSERT_EQ(MatchPattern_zk(text.c_str(), pattern.c_str()),
                  testing::referenceMatch(text.c_str(), pattern.c_str()))
            << "text \"" << text << "\" pattern \"" << pattern << "\"";
    }
}

TEST(StringSearch, AgreesWithNaiveScans) {
    std::mt19937 rng(5);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = randomString(rng, "ab", 12), sought = randomString(rng, "ab", 3);
        int first = -1, last = -1;
        for (std::size_t i = 0; i + sought.size() <= text.size(); ++i)
            if (text.compare(i, sought.size(), sought) == 0) {
                if (first < 0) first = static_cast<int>(i);
                last = static_cast<int>(i);
            }
        EXPECT_EQ(instr_zk(text.c_str(), sought.c_str()), first);
        EXPECT_EQ(inrstr_zk(text.c_str(), sought.c_str()), last);
    }
}

}  // namespace
}  // namespace tessaly
