// The _zk number, string and pattern helpers through the DLL: one table of cases per family,
// the mended cases, and the by-reference forms.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "dll_under_test.h"

namespace tessaly::host {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- numbers ----

TEST(NumberHelpers, ArithmeticShiftsAndReductions) {
    struct Case {
        const char* name;
        std::int32_t a, b, result;
    };
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in a 32-bit int.
    constexpr std::int32_t minimum = -2147483647 - 1;
    // Results wrap in two's complement: INT_MAX + 1 gives minimum, and 65536 * 65536 = 2^32 keeps
    // 0. Division truncates toward zero, -7/2 = -3, and the remainder takes the dividend's sign.
    // Dividing by zero gives 0, with the dividend as remainder. Shift counts are taken modulo 32:
    // 33 acts as 1, and -1 acts as 31, giving 1<<31 = minimum. urightshift fills with zeroes:
    // 0xFFFFFFF8 >> 1 = 0x7FFFFFFC = 2147483644.
    const Case twoArguments[] = {
        {"add_zk", 2147483647, 1, minimum},
        {"sub_zk", minimum, 1, 2147483647},
        {"mul_zk", 65536, 65536, 0},
        {"mul_zk", -3, 7, -21},
        {"div_zk", -7, 2, -3},
        {"mod_zk", -7, 2, -1},
        {"div_zk", 7, -2, -3},
        {"mod_zk", 7, -2, 1},
        {"div_zk", 9, 0, 0},
        {"mod_zk", 9, 0, 9},  // mended: no trap
        {"div_zk", minimum, -1, minimum},
        {"mod_zk", minimum, -1, 0},
        {"and_zk", 12, 10, 8},
        {"or_zk", 12, 10, 14},
        {"xor_zk", 12, 10, 6},
        {"leftshift_zk", 1, 32, 1},
        {"leftshift_zk", 1, 33, 2},
        {"leftshift_zk", 1, -1, minimum},
        {"rightshift_zk", -8, 1, -4},
        {"urightshift_zk", -8, 1, 2147483644},
        {"urightshift_zk", -1, 31, 1},
    };
    for (const Case& c : twoArguments)
        EXPECT_EQ(callExport(c.name, c.a, c.b), c.result) << c.name << "(" << c.a << ", " << c.b << ")";
    // abs(minimum) stays minimum. chr gives the low byte as signed and int gives it as unsigned.
    // 300 = 0x12C gives 44 from both. -300 has low byte 0xD4, which is 212 unsigned and -44
    // signed.
    const Case oneArgument[] = {
        {"abs_zk", -5, 0, 5},   {"abs_zk", minimum, 0, minimum}, {"not_zk", 0, 0, -1},     {"chr_zk", -1, 0, -1},
        {"int_zk", -1, 0, 255}, {"chr_zk", 65, 0, 65},           {"int_zk", 65, 0, 65},    {"chr_zk", 300, 0, 44},
        {"int_zk", 300, 0, 44}, {"chr_zk", -256, 0, 0},          {"chr_zk", -300, 0, -44}, {"int_zk", -300, 0, 212},
    };
    // The unused b field is not passed to one-argument exports.
    for (const Case& c : oneArgument) EXPECT_EQ(callExport(c.name, c.a), c.result) << c.name << "(" << c.a << ")";
}

TEST(NumberHelpers, TextConversions) {
    // Leading whitespace is skipped, and a sign must directly precede the digits. Reading stops at
    // the first non-digit, so "0x1F" gives 0. 4294967297 = 2^32 + 1 wraps to 1.
    const std::pair<const char*, std::int32_t> integers[] = {
        {"  -42abc", -42}, {"+7", 7}, {"- 7", 0}, {"4294967297", 1}, {"0x1F", 0}, {"\t\n 12", 12}, {"", 0}};
    for (const auto& [text, value] : integers) EXPECT_EQ(callExport("atoi_zk", text), value) << text;
    EXPECT_EQ(callExport("atoi_zk", nullptr), 0) << "null reads as empty";

    // d or D acts as an exponent marker like e. Reading stops at "+" without an exponent letter,
    // at a second point, or at "e" with no digits. "inf" and hex give 0.
    const std::pair<const char*, double> reals[] = {
        {" 3.5e2x", 350.0}, {"1.5D2", 150.0}, {"1.5d-1", 0.15}, {"1.5+2", 1.5}, {"abc", 0.0}, {"-.5", -0.5},
        {"2.", 2.0},        {"1e", 1.0},      {"1.2.3", 1.2},   {"inf", 0.0},   {"0x10", 0.0}};
    for (const auto& [text, value] : reals) EXPECT_DOUBLE_EQ(callExportDouble("atof_zk", text), value) << text;
    EXPECT_EQ(callExportDouble("atof_zk", nullptr), 0.0);
}

// ---- strings ----

TEST(StringHelpers, LengthsAndSearches) {
    EXPECT_EQ(callExport("strlen_zk", ""), 0);
    EXPECT_EQ(callExport("strlen_zk", "abc"), 3);
    // A byte 0x81 or above and the byte after it count as one character. a, 81 40, b, E9 A1, c
    // makes 5.
    EXPECT_EQ(callExport("strlenword_zk",
                         "a\x81\x40"
                         "b\xE9\xA1"
                         "c"),
              5);  // 7 bytes
    EXPECT_EQ(callExport("strlenword_zk", "ab\xE9"), 3) << "a lead byte at the end counts once";
    struct Search {
        const char *text, *sought;
        std::int32_t first, last;
    };
    // Results are byte offsets: the two-byte pair puts "a" at 2. Matching is case-sensitive,
    // overlapping finds count ("aa" at 0 and at 1 in "aaa"), and an empty sought text gives 0 and
    // the length.
    const Search searches[] = {{"abcabc", "bc", 1, 4},
                               {"abcabc", "xy", -1, -1},
                               {"abcabc", "BC", -1, -1},
                               {"aaa", "aa", 0, 1},
                               {"abc", "", 0, 3},
                               {"\xE9\xA1"
                                "a",
                                "a", 2, 2}};
    for (const Search& s : searches) {
        EXPECT_EQ(callExport("instr_zk", s.text, s.sought), s.first) << s.text << " / " << s.sought;
        EXPECT_EQ(callExport("inrstr_zk", s.text, s.sought), s.last) << s.text << " / " << s.sought;
    }
}

TEST(StringHelpers, SetCompareAndCase) {
    char text[] = "hello";
    callExport<void>("setstrchar_zk", text, 0, 'J');
    EXPECT_STREQ(text, "Jello");
    // Index 5 is the zero and -1 is out of range, so both writes are ignored.
    callExport<void>("setstrchar_zk", text, 5, 'X');
    callExport<void>("setstrchar_zk", text, -1, 'X');
    EXPECT_STREQ(text, "Jello");
    // Only the low byte is stored: 0x141 gives 0x41, "A".
    callExport<void>("setstrchar_zk", text, 1, 0x141);
    EXPECT_STREQ(text, "JAllo");
    char* reference = text;
    // Storing a zero at index 3 truncates the text, and the reference itself is left unchanged.
    callExport<void>("setstrchars_zk", &reference, 3, 0);
    EXPECT_STREQ(text, "JAl");
    EXPECT_EQ(reference, text);

    // Results are -1, 0 or 1, and bytes compare as unsigned: 0xC8 > 0x64 gives 1.
    const std::tuple<const char*, const char*, std::int32_t> comparisons[] = {
        {"abc", "abd", -1}, {"abc", "ab", 1}, {"ab", "abc", -1}, {"same", "same", 0}, {"\xC8", "\x64", 1}};
    for (const auto& [a, b, result] : comparisons) EXPECT_EQ(callExport("strcmp_zk", a, b), result) << a << " " << b;
    const char left[] = {'a', 0, 'b'}, right[] = {'a', 0, 'c'};
    // memcmp keeps comparing past zero bytes. A count of 0 gives 0.
    EXPECT_EQ(callExport(memcmpExportName, left, right, 3), -1) << "past zero bytes";
    EXPECT_EQ(callExport(memcmpExportName, left, right, 2), 0);
    EXPECT_EQ(callExport(memcmpExportName, "x", "y", 0), 0);
    EXPECT_EQ(callExport(memcmpExportName, "\xC8", "\x64", 1), 1);

    char mixed[] =
        "Abc-xyz1\xE9\x82"
        "a";
    // Only ASCII letters change. The bytes E9 82 stay as they are, and each call returns the
    // pointer it was given.
    EXPECT_EQ(callExport<char*>("toupper_zk", mixed), mixed);
    EXPECT_STREQ(mixed,
                 "ABC-XYZ1\xE9\x82"
                 "A");
    char* mixedReference = mixed;
    EXPECT_EQ(callExport<char*>("tolowers_zk", &mixedReference), mixed);
    EXPECT_STREQ(mixed,
                 "abc-xyz1\xE9\x82"
                 "a");
    EXPECT_EQ(callExport<char*>("touppers_zk", &mixedReference), mixed);
    EXPECT_EQ(callExport<char*>("tolower_zk", mixed), mixed);
    EXPECT_STREQ(mixed,
                 "abc-xyz1\xE9\x82"
                 "a");
}

TEST(StringHelpers, DigitTests) {
    // isnumeric accepts digits only. isdigital also accepts points, any number of them, even
    // alone. Signs, exponents, spaces, empty text and null give 0 for both.
    const std::tuple<const char*, std::int32_t, std::int32_t> cases[] = {
        {"0123", 1, 1}, {"12.5", 0, 1}, {".", 0, 1},   {"1.2.3", 0, 1}, {"-1", 0, 0},
        {"-1.5", 0, 0}, {"1e5", 0, 0},  {"1 2", 0, 0}, {"", 0, 0},      {nullptr, 0, 0}};
    for (const auto& [text, numeric, digital] : cases) {
        EXPECT_EQ(callExport("isnumeric_zk", text), numeric) << (text ? text : "null");
        EXPECT_EQ(callExport("isdigital_zk", text), digital) << (text ? text : "null");
    }
}

TEST(StringHelpers, NullTextsAreEmptyOrLeftAlone) {
    EXPECT_EQ(callExport("strlen_zk", nullptr), 0);
    EXPECT_EQ(callExport("strlenword_zk", nullptr), 0);
    // Null reads as empty, so the results match those for "": instr with an empty sought text
    // gives 0, and inrstr gives the length, 3.
    EXPECT_EQ(callExport("instr_zk", nullptr, ""), 0);
    EXPECT_EQ(callExport("instr_zk", nullptr, "a"), -1);
    EXPECT_EQ(callExport("instr_zk", "abc", nullptr), 0);
    EXPECT_EQ(callExport("inrstr_zk", nullptr, "a"), -1);
    EXPECT_EQ(callExport("inrstr_zk", "abc", nullptr), 3);
    EXPECT_EQ(callExport("strcmp_zk", nullptr, ""), 0);
    EXPECT_EQ(callExport("strcmp_zk", nullptr, "a"), -1);
    EXPECT_EQ(callExport("strcmp_zk", "a", nullptr), 1);
    EXPECT_EQ(callExport("MatchPattern_zk", nullptr, "*"), 1);
    EXPECT_EQ(callExport("MatchPattern_zk", nullptr, nullptr), 1);
    EXPECT_EQ(callExport("MatchPattern_zk", "a", nullptr), 0);
    EXPECT_EQ(callExport<char*>("toupper_zk", nullptr), nullptr);
    EXPECT_EQ(callExport<char*>("tolower_zk", nullptr), nullptr);
    // No result to check: the call must simply return without writing through null.
    callExport<void>("setstrchar_zk", nullptr, 0, 'A');
}

// ---- wildcard matching ----

TEST(MatchPattern, Examples) {
    struct Case {
        const char *text, *pattern;
        std::int32_t match;
    };
    // As these cases show, ASCII letters match regardless of case but bytes above 0x7F must be
    // equal. Class members match only when written in upper case, so "[a-z]" matches nothing.
    // "[-9]" runs from the lowest byte up to '9'. "[]" matches nothing, and a backslash is
    // literal.
    const Case cases[] = {
        {"", "", 1},
        {"a", "", 0},
        {"", "*", 1},
        {"anything", "*", 1},
        {"", "**", 1},
        {"x", "**", 1},
        {"", "?", 0},
        {"ab", "??", 1},
        {"a", "??", 0},
        {"abc", "??", 0},
        {"ABC", "abc", 1},
        {"aBc", "abc", 1},
        {"abc", "ABC", 1},
        {"ac", "a*c", 1},
        {"abc", "a*c", 1},
        {"abbbc", "a*c", 1},
        {"abcd", "a*c", 0},
        {"readme.TXT", "*.txt", 1},
        {"bx", "[ABC]x", 1},
        {"bx", "[abc]x", 0},
        {"Bx", "[abc]x", 0},
        {"q", "[A-Z]", 1},
        {"Q", "[A-Z]", 1},
        {"5", "[A-Z]", 0},
        {"a", "[a-z]", 0},
        {"A", "[a-z]", 0},
        {"x", "[A-C-Z]", 1},
        {"5", "[-9]", 1},
        {" ", "[-9]", 1},
        {"#", "[-9]", 1},
        {"A", "[-9]", 0},
        {"a", "[]", 0},
        {"", "[]", 0},
        {"a", "[A-]", 1},
        {"A", "[A-]", 1},
        {"b", "[A-]", 0},
        {"\\", "\\", 1},
        {"a\\b", "a\\b", 1},
        {"\xE9", "\xC9", 0},
        {"\xE9", "\xE9", 1},
        {"\xE9", "[\xE9]", 1},
        {"-", "-", 1},
        {"]", "]", 1},
        // A class without its "]": accepted, the pattern ends there; else no match.
        {"a", "[A", 1},
        {"b", "[A", 0},
        {"a", "[", 0},
        {"ab", "a[B", 1},
        {"bc", "[AB", 0},
        {"xxa", "*[A", 1},
        {"a", "[A-", 1},
        {"b", "[A-", 0},
        {"q", "[A-Z", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(callExport("MatchPattern_zk", c.text, c.pattern), c.match)
            << "text \"" << c.text << "\" pattern \"" << c.pattern << "\"";
}

TEST(MatchPattern, ManyStarsStayFast) {
    // The text fails only at its final "b". A matcher that retried every split across the 16 stars
    // would take far longer than the 2-second bound checked below.
    const std::string text = std::string(99999, 'a') + "b";
    std::string pattern;  // 16 stars; the text fails only at its last character
    for (int star = 0; star < 16; ++star) pattern += "*a";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(callExport("MatchPattern_zk", text.c_str(), pattern.c_str()), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace tessaly::host
