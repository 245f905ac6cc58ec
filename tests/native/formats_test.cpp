// The formats in pieces: any way of cutting the input gives the bytes of one whole call, the
// chain byte and the tokens carried across the cuts; the canonical Base64 check and the count
// of strays; the line end of a number line in a text file; and the lines of digest lists.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/test_vectors.h"
#include "engines/base64/base64.h"
#include "formats/base64_text.h"
#include "formats/digest_lists.h"
#include "formats/rsa_lines.h"
#include "formats/scrambling.h"

namespace tessaly {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::randomBytes;

// Cuts data into pieces of random sizes (empty ones too) and hands each to feed.
template <typename Feed>
void inPieces(std::mt19937& rng, const Bytes& data, Feed feed) {
    for (std::size_t at = 0; at <= data.size();) {
        const std::size_t piece = std::min<std::size_t>(data.size() - at, rng() % 4 == 0 ? rng() % 5 : rng() % 200);
        feed(std::span<const std::uint8_t>(data.data() + at, piece));
        at += piece;
        if (at == data.size()) break;
    }
}

TEST(Formats, Base64InPiecesIsOneCall) {
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        const Bytes bytes = randomBytes(rng, rng() % 700);
        Bytes whole(base64::encodedSize(bytes.size())), pieces;
        whole.resize(base64::encode(bytes, whole.data()));
        formats::Base64Encoder encoder;
        Bytes out;
        inPieces(rng, bytes, [&](std::span<const std::uint8_t> piece) {
            out.resize(formats::Base64Encoder::room(piece.size()));
            pieces.insert(pieces.end(), out.begin(), out.begin() + encoder.update(piece, out.data()));
        });
        out.resize(4);
        pieces.insert(pieces.end(), out.begin(), out.begin() + encoder.finish(out.data()));
        EXPECT_EQ(pieces, whole);

        // Text with characters outside the alphabet and pads anywhere: every rule at once.
        Bytes text = randomBytes(rng, rng() % 700);
        for (auto& c : text) c = rng() % 8 == 0 ? c : static_cast<std::uint8_t>("QUJD=+/a\n"[c % 9]);
        Bytes decoded(base64::decodedCapacity(text.size()) + 1);
        decoded.resize(base64::decode(text, decoded.data()));
        formats::Base64Decoder decoder;
        Bytes decodedInPieces;
        inPieces(rng, text, [&](std::span<const std::uint8_t> piece) {
            out.resize(formats::Base64Decoder::room(piece.size()));
            decodedInPieces.insert(decodedInPieces.end(), out.begin(), out.begin() + decoder.update(piece, out.data()));
        });
        EXPECT_EQ(decodedInPieces, decoded);
    }
}

TEST(Formats, CanonicalBase64NamesTheFirstOffendingCharacter) {
    struct Case {
        const char* text;
        long offending;  // -1: canonical
    };
    const Case cases[] = {
        {"", -1},        {"\n", -1},       {"QQ==", -1},
        {"QUI=\n", -1},  {"QUJDQUJD", -1}, {"QQ", 2},  // ends inside a group
        {"Q===", 1},                                   // a pad where a character must stand
        {"QQ=A", 3},                                   // a character after a pad
        {"QR==", 1},                                   // R leaves bits that the padding drops
        {"QUJ=", 2},                                   // J likewise
        {"QQ==QQ==", 4},                               // padding ends the text
        {"QUJD\n\n", 4},                               // only one newline, and only at the end
        {"QU\nJD", 2},   {"QUJD\r\n", 4},  {"QU-D", 2},
    };
    std::mt19937 rng(12);
    for (const Case& c : cases) {
        const std::string text = c.text;
        formats::CanonicalBase64Check check;
        inPieces(rng, Bytes(text.begin(), text.end()),
                 [&](std::span<const std::uint8_t> piece) { check.update(piece); });
        EXPECT_EQ(check.finish(), c.offending < 0) << text;
        if (c.offending >= 0) {
            EXPECT_EQ(check.offendingOffset(), static_cast<std::uint64_t>(c.offending)) << text;
        }
    }
}

TEST(Formats, RsaLinesInPiecesAreOneCall) {
    const rsa::NumberOperation operation("65537", "18446743979220271189");
    std::mt19937 rng(13);
    for (int round = 0; round < 200; ++round) {
        // A line with single and double spaces, and now and then a bad token.
        std::string line;
        for (int token = 0, count = static_cast<int>(rng() % 30); token < count; ++token) {
            if (rng() % 5 == 0) line += ' ';
            line += std::to_string(rng() % 100000) + (rng() % 40 == 0 ? "x" : "");
            line += ' ';
        }
        const Bytes text(line.begin(), line.end());
        const auto readAll = [&](bool pieces, formats::RsaFailure& failure) {
            formats::RsaLineReader reader(operation);
            Bytes out(formats::RsaLineReader::room(text.size()));
            std::size_t written = 0;
            if (pieces)
                inPieces(rng, text, [&](std::span<const std::uint8_t> piece) {
                    written += reader.read(piece, out.data() + written);
                });
            else
                written = reader.read(text, out.data());
            written += reader.finish(out.data() + written);
            failure = reader.failure();
            out.resize(written);
            return out;
        };
        formats::RsaFailure once, cut;
        EXPECT_EQ(readAll(true, cut), readAll(false, once)) << line;
        EXPECT_EQ(cut.status, once.status);
        EXPECT_EQ(cut.index, once.index);
        EXPECT_EQ(cut.offset, once.offset);
    }
}

TEST(Formats, XorChainInPiecesIsOneCall) {
    std::mt19937 rng(14);
    for (bool chaining : {false, true}) {
        const Bytes data = randomBytes(rng, 5000);
        Bytes whole = data, cut;
        formats::XorChain(0xA5, chaining).apply(whole);
        formats::XorChain chain(0xA5, chaining);
        inPieces(rng, data, [&](std::span<const std::uint8_t> piece) {
            Bytes copy(piece.begin(), piece.end());
            chain.apply(copy);
            cut.insert(cut.end(), copy.begin(), copy.end());
        });
        EXPECT_EQ(cut, whole);
    }
}

TEST(Formats, Base64StraysLeaveOutWhatTheDecodingIgnores) {
    struct Case {
        const char* text;
        std::uint64_t count, first;
    };
    const Case cases[] = {
        {"QUJD", 0, 0},        {"QUJD\n", 0, 0},        // a final newline is left over
        {"QUJD\r\n", 0, 0},    {"QQ==QUI=", 0, 0},      // pads are no strays
        {"QU\r\n", 2, 2},                               // a group of four: the line end is decoded
        {"QUJD\nQUJD", 1, 4},  {"QUJD\nQUJD\n", 1, 4},  // the last newline alone is left over
        {"Q UJD\xffQU", 2, 1}, {"Q UJD\xff", 1, 1},
    };
    std::mt19937 rng(15);
    for (const Case& c : cases) {
        const std::string text = c.text;
        formats::Base64StrayCount strays;
        inPieces(rng, Bytes(text.begin(), text.end()),
                 [&](std::span<const std::uint8_t> piece) { strays.update(piece); });
        strays.finish();
        EXPECT_EQ(strays.count(), c.count) << text;
        if (c.count > 0) {
            EXPECT_EQ(strays.firstOffset(), c.first) << text;
        }
    }
    Bytes wrapped{'Q', 'U', '\r', '\n', 'J', 'D', '\n'};
    wrapped.resize(formats::dropLineBreaks(wrapped));
    EXPECT_EQ(std::string(wrapped.begin(), wrapped.end()), "QUJD");
}

// One final "\n" or "\r\n" ends a number line in a text file, wherever the pieces are cut.
TEST(Formats, RsaTextLinesDropOneLineEnd) {
    const rsa::NumberOperation operation("2753", "3233");
    const auto readLine = [&](const std::string& line, formats::RsaFailure& failure) {
        formats::RsaLineReader reader(operation);
        Bytes out(formats::RsaLineReader::room(line.size()));
        std::size_t written = reader.read(Bytes(line.begin(), line.end()), out.data());
        written += reader.finish(out.data() + written);
        failure = reader.failure();
        out.resize(written);
        return out;
    };
    const std::string ends[] = {"", "\n", "\r\n", "\r", "\n\n", "\r\r\n", "\n\r\n", " \r\n", "\r\n2790"};
    for (const std::string& end : ends) {
        const std::string text = "2790 2790" + end;
        std::string line = text;  // what the line reader is given: the line end taken off
        if (line.ends_with("\r\n"))
            line.resize(line.size() - 2);
        else if (line.ends_with('\n'))
            line.pop_back();
        formats::RsaFailure expectedFailure;
        const Bytes expected = readLine(line, expectedFailure);
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            for (std::size_t second = cut; second <= text.size(); ++second) {
                formats::RsaTextLineReader reader(operation);
                Bytes out(formats::RsaTextLineReader::room(text.size()));
                std::size_t written = 0;
                for (const auto& [from, to] : {std::pair{std::size_t{0}, cut}, {cut, second}, {second, text.size()}})
                    written +=
                        reader.read(std::span(reinterpret_cast<const std::uint8_t*>(text.data()) + from, to - from),
                                    out.data() + written);
                written += reader.finish(out.data() + written);
                out.resize(written);
                EXPECT_EQ(out, expected) << "ends in " << ::testing::PrintToString(end) << ", cut at " << cut << ", "
                                         << second;
                EXPECT_EQ(reader.failure().status, expectedFailure.status);
                EXPECT_EQ(reader.failure().offset, expectedFailure.offset);
            }
        }
    }
}

TEST(Formats, DigestListLinesAsSha256sumWritesThem) {
    const std::uint8_t digest[4] = {0x00, 0xab, 0x12, 0xff};
    EXPECT_EQ(formats::digestLine(digest, "plain name"), "00ab12ff  plain name");
    // Names that could end a line early, or read as an escape, are escaped behind a backslash.
    EXPECT_EQ(formats::digestLine(digest, "a\nb\\c\rd"), "\\00ab12ff  a\\nb\\\\c\\rd");
    for (const std::string name : {"plain name", "a\nb\\c\rd", "*star", " lead", "\\n"}) {
        const auto read = formats::readDigestLine(formats::digestLine(digest, name), 4, "SHA256");
        ASSERT_TRUE(read) << name;
        EXPECT_EQ(read->name, name);
        EXPECT_EQ(read->digest, Bytes(digest, digest + 4));
    }
    struct Case {
        const char* line;
        const char* name;  // null: not a line of a list
    };
    const Case cases[] = {
        {"00AB12FF *binary", "binary"},  {"SHA256 (a) = b) = 00ab12ff", "a) = b"},
        {"00ab12ff name", nullptr},      {"00ab12f  short", nullptr},
        {"00ab12ffaa  long", nullptr},   {"00ab12fx  nothex", nullptr},
        {"00ab12ff  ", nullptr},         {"\\00ab12ff  bad\\escape", nullptr},
        {"MD5 (a) = 00ab12ff", nullptr}, {"\\00ab12ff  ends\\", nullptr},
    };
    for (const Case& c : cases) {
        const auto read = formats::readDigestLine(c.line, 4, "SHA256");
        EXPECT_EQ(read.has_value(), c.name != nullptr) << c.line;
        if (read && c.name) {
            EXPECT_EQ(read->name, c.name) << c.line;
        }
    }
}

}  // namespace
}  // namespace tessaly
