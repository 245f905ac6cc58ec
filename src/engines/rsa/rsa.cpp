// The binary engine behind DoRSA: decimal text in and out, Montgomery multiplication for odd
// moduli, long division (Knuth's algorithm D) for even ones, fixed-window exponentiation.
//
// Constant time in the exponent: the exponentiation runs the same squarings and multiplications
// for every exponent of a given limb count, reads every table entry for each window, and no
// branch or address depends on a value derived from the exponent (the final reduction and the
// result's length included). Not so for an even modulus, whose long division branches on the
// values: RSA moduli are odd.
//
// This file holds the portable path and the engine over the registry of paths (see
// engines/common/paths.h); the batch paths are rsa_avx2.cpp (four at a time) and rsa_ifma.cpp
// (eight).
#include "engines/rsa/rsa.h"

#include "engines/common/paths.h"
#include "engines/common/wipe.h"
#include "engines/rsa/rsa_paths.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace tessaly::rsa {
namespace {

constexpr Limb billion = 1000000000;  // 10^9 < 2^32: nine decimal digits per step

}  // namespace

// Drops leading zero limbs without a branch on their values: results of the exponentiation
// pass through here.
void trim(Natural& a) {
    Limb size = 0;
    for (int i = 0; i < a.size; ++i) {
        const Limb nonzero = (a.limbs[i] | (0 - a.limbs[i])) >> 31;
        size ^= (size ^ static_cast<Limb>(i + 1)) & (0 - nonzero);
    }
    a.size = static_cast<int>(size);
}

namespace {

// a = a * factor + addend
void multiplyAdd(Natural& a, Limb factor, Limb addend) {
    Wide carry = addend;
    for (int i = 0; i < a.size; ++i) {
        const Wide t = Wide{a.limbs[i]} * factor + carry;
        a.limbs[i] = static_cast<Limb>(t);
        carry = t >> 32;
    }
    if (carry != 0) a.limbs[a.size++] = static_cast<Limb>(carry);
}

// a = a / divisor; returns the remainder.
Limb divideSmall(Natural& a, Limb divisor) {
    Wide remainder = 0;
    for (int i = a.size - 1; i >= 0; --i) {
        const Wide t = remainder << 32 | a.limbs[i];
        a.limbs[i] = static_cast<Limb>(t / divisor);
        remainder = t % divisor;
    }
    trim(a);
    return static_cast<Limb>(remainder);
}

// The remainder of u (uSize limbs) divided by v (vSize >= 2 limbs, top limb nonzero), into
// r (vSize limbs). Knuth's algorithm D on normalised copies.
void remainderLong(const Limb* u, int uSize, const Limb* v, int vSize, Limb* r) {
    const int shift = std::countl_zero(v[vSize - 1]);
    Limb vn[maxLimbs], un[2 * maxLimbs + 1];
    for (int i = vSize - 1; i > 0; --i) vn[i] = static_cast<Limb>(v[i] << shift | Wide{v[i - 1]} >> (32 - shift));
    vn[0] = v[0] << shift;
    un[uSize] = static_cast<Limb>(Wide{u[uSize - 1]} >> (32 - shift));
    for (int i = uSize - 1; i > 0; --i) un[i] = static_cast<Limb>(u[i] << shift | Wide{u[i - 1]} >> (32 - shift));
    un[0] = u[0] << shift;

    for (int j = uSize - vSize; j >= 0; --j) {
        const Wide numerator = Wide{un[j + vSize]} << 32 | un[j + vSize - 1];
        Wide estimate = numerator / vn[vSize - 1];
        Wide rest = numerator - estimate * vn[vSize - 1];
        while (estimate >> 32 != 0 || estimate * vn[vSize - 2] > (rest << 32 | un[j + vSize - 2])) {
            --estimate;
            rest += vn[vSize - 1];
            if (rest >> 32 != 0) break;
        }
        // un[j..j+vSize] -= estimate * vn
        std::int64_t borrow = 0, t = 0;
        for (int i = 0; i < vSize; ++i) {
            const Wide product = estimate * vn[i];
            t = static_cast<std::int64_t>(un[i + j]) - borrow - static_cast<std::int64_t>(product & 0xFFFFFFFF);
            un[i + j] = static_cast<Limb>(t);
            borrow = static_cast<std::int64_t>(product >> 32) - (t >> 32);
        }
        t = static_cast<std::int64_t>(un[j + vSize]) - borrow;
        un[j + vSize] = static_cast<Limb>(t);
        if (t < 0) {  // the estimate was one too large: add the divisor back
            Wide carry = 0;
            for (int i = 0; i < vSize; ++i) {
                const Wide s = Wide{un[i + j]} + vn[i] + carry;
                un[i + j] = static_cast<Limb>(s);
                carry = s >> 32;
            }
            un[j + vSize] += static_cast<Limb>(carry);
        }
    }
    for (int i = 0; i < vSize - 1; ++i) r[i] = static_cast<Limb>(un[i] >> shift | Wide{un[i + 1]} << (32 - shift));
    r[vSize - 1] = un[vSize - 1] >> shift;
}

}  // namespace

// -m0^-1 mod 2^32 for odd m0, by Newton's iteration: each step doubles the correct low bits.
Limb negatedInverse(Limb m0) {
    Limb x = m0;  // right to 3 bits, since m0 * m0 = 1 mod 8 for odd m0
    for (int i = 0; i < 4; ++i) x *= 2 - m0 * x;
    return 0 - x;
}

// r = r - m when r (n limbs, with `overflow` the limb above them) is not below m, the one
// reduction every engine ends with; r stays below m when it started below 2m. The difference
// is always computed and kept or not by a mask.
void subtractIfNotBelow(Limb* r, const Limb* m, int n, Limb overflow) {
    Limb difference[maxLimbs];
    Wide borrow = 0;
    for (int i = 0; i < n; ++i) {
        const Wide d = Wide{r[i]} - m[i] - borrow;
        difference[i] = static_cast<Limb>(d);
        borrow = (d >> 32) & 1;
    }
    // Not below when a limb overflowed or the subtraction needed no borrow.
    const Limb overflowed = (overflow | (0 - overflow)) >> 31;
    const Limb keep = 0 - (overflowed | static_cast<Limb>(borrow ^ 1));
    for (int i = 0; i < n; ++i) r[i] = (difference[i] & keep) | (r[i] & ~keep);
}

// 2^k mod m. Only the exponent is secret, never the modulus, so long division serves: r =
// r * 2^step mod m, at most 32 (n - 1) bits a step, which keeps the dividend within the 2n
// limbs remainderLong takes. (Doubling one bit at a time cost a 64-group call a tenth of its
// time, for the three Montgomery constants a key derives.)
Natural powerOfTwoModulo(int k, const Natural& m) {
    const int n = m.size;
    Natural result;
    result.size = n;
    if (n == 1) {
        Wide r = 1 % m.limbs[0];
        for (; k > 0; k -= 32) r = (r << std::min(k, 32)) % m.limbs[0];
        result.limbs[0] = static_cast<Limb>(r);
    } else {
        Limb r[maxLimbs] = {1};  // 1 < m, which has two limbs or more
        const int maxStep = 32 * (n - 1);
        for (; k > 0; k -= maxStep) {
            const int step = std::min(k, maxStep), words = step / 32, bits = step % 32;
            Limb u[2 * maxLimbs] = {};
            for (int i = 0; i < n; ++i) {
                u[i + words] |= r[i] << bits;
                if (bits != 0) u[i + words + 1] |= r[i] >> (32 - bits);
            }
            remainderLong(u, n + words + 1, m.limbs.data(), n, r);
        }
        for (int i = 0; i < n; ++i) result.limbs[i] = r[i];
    }
    trim(result);
    return result;
}

namespace {

// ---- Montgomery arithmetic for an odd modulus of n limbs ----------------------------------

// r = a * b / R mod m, R = 2^(32n), for a, b < m (coarsely integrated operand scanning).
// r may be a or b.
void montgomeryMultiply(Limb* r, const Limb* a, const Limb* b, const Limb* m, Limb inverse, int n) {
    Limb t[maxLimbs + 2] = {};
    for (int i = 0; i < n; ++i) {
        Wide carry = 0;
        const Wide bi = b[i];
        for (int j = 0; j < n; ++j) {
            const Wide s = a[j] * bi + t[j] + carry;
            t[j] = static_cast<Limb>(s);
            carry = s >> 32;
        }
        Wide s = Wide{t[n]} + carry;
        t[n] = static_cast<Limb>(s);
        t[n + 1] = static_cast<Limb>(s >> 32);
        const Wide u = static_cast<Limb>(t[0] * inverse);
        carry = (u * m[0] + t[0]) >> 32;
        for (int j = 1; j < n; ++j) {
            s = u * m[j] + t[j] + carry;
            t[j - 1] = static_cast<Limb>(s);
            carry = s >> 32;
        }
        s = Wide{t[n]} + carry;
        t[n - 1] = static_cast<Limb>(s);
        t[n] = t[n + 1] + static_cast<Limb>(s >> 32);
    }
    // t < 2m: subtract m once when t >= m.
    subtractIfNotBelow(t, m, n, t[n]);
    for (int i = 0; i < n; ++i) r[i] = t[i];
}

// out = table[index] (n limbs), reading every entry alike.
// (Limb by limb in a register, as in selectBatchEntry: out may alias the table.)
void selectEntry(Limb* out, const Limb (&table)[windowEntries][maxLimbs], Limb index, int n) {
    Limb masks[windowEntries];
    for (Limb e = 0; e < windowEntries; ++e) masks[e] = equalMask(e, index);
    for (int j = 0; j < n; ++j) {
        Limb limb = 0;
        for (Limb e = 0; e < windowEntries; ++e) limb |= table[e][j] & masks[e];
        out[j] = limb;
    }
}

Natural powerMontgomery(const Natural& base, const Natural& exponent, const Natural& modulus, const Natural& rSquared,
                        Limb inverse) {
    const int n = modulus.size;
    const Limb* m = modulus.limbs.data();
    const Limb one[maxLimbs] = {1};
    Limb table[windowEntries][maxLimbs];  // b^0 ... b^15 in Montgomery form
    montgomeryMultiply(table[0], one, rSquared.limbs.data(), m, inverse, n);
    montgomeryMultiply(table[1], base.limbs.data(), rSquared.limbs.data(), m, inverse, n);
    for (int k = 2; k < windowEntries; ++k) montgomeryMultiply(table[k], table[k - 1], table[1], m, inverse, n);

    Limb accumulator[maxLimbs] = {}, entry[maxLimbs] = {};  // zeroed for the compiler only
    fixedWindow(
        exponent, [&](Limb window) { selectEntry(accumulator, table, window, n); },
        [&] { montgomeryMultiply(accumulator, accumulator, accumulator, m, inverse, n); },
        [&](Limb window) {
            selectEntry(entry, table, window, n);
            montgomeryMultiply(accumulator, accumulator, entry, m, inverse, n);
        });
    Natural result;
    montgomeryMultiply(result.limbs.data(), accumulator, one, m, inverse, n);
    result.size = n;
    trim(result);
    return result;
}

// ---- plain modular arithmetic, for even moduli ------------------------------------------

Natural multiplyMod(const Natural& a, const Natural& b, const Natural& m) {
    Limb product[2 * maxLimbs] = {};
    for (int i = 0; i < a.size; ++i) {
        Wide carry = 0;
        for (int j = 0; j < b.size; ++j) {
            const Wide s = Wide{a.limbs[i]} * b.limbs[j] + product[i + j] + carry;
            product[i + j] = static_cast<Limb>(s);
            carry = s >> 32;
        }
        product[i + b.size] = static_cast<Limb>(carry);
    }
    int size = a.size + b.size;
    while (size > 0 && product[size - 1] == 0) --size;
    Natural r;
    if (size < m.size) {
        std::copy(product, product + size, r.limbs.begin());
        r.size = size;
    } else if (m.size == 1) {
        Wide remainder = 0;
        for (int i = size - 1; i >= 0; --i) remainder = (remainder << 32 | product[i]) % m.limbs[0];
        r.limbs[0] = static_cast<Limb>(remainder);
        r.size = 1;
    } else {
        remainderLong(product, size, m.limbs.data(), m.size, r.limbs.data());
        r.size = m.size;
    }
    trim(r);
    return r;
}

Natural powerPlain(const Natural& base, const Natural& exponent, const Natural& modulus) {
    Natural power;  // b^k mod m, k counting up
    power.limbs[0] = 1;
    power.size = 1;
    power = multiplyMod(power, power, modulus);  // 1 mod m: 0 for m = 1
    Limb table[windowEntries][maxLimbs];
    const auto keep = [&](int k) { std::copy(power.limbs.begin(), power.limbs.end(), table[k]); };
    keep(0);
    for (int k = 1; k < windowEntries; ++k) {
        power = multiplyMod(power, base, modulus);
        keep(k);
    }
    Natural accumulator, entry;
    const auto select = [&](Natural& into, Limb window) {
        selectEntry(into.limbs.data(), table, window, maxLimbs);
        into.size = maxLimbs;
        trim(into);
    };
    fixedWindow(
        exponent, [&](Limb window) { select(accumulator, window); },
        [&] { accumulator = multiplyMod(accumulator, accumulator, modulus); },
        [&](Limb window) {
            select(entry, window);
            accumulator = multiplyMod(accumulator, entry, modulus);
        });
    return accumulator;
}

}  // namespace

// Digit j of x in radix 2^bits (bits <= 52), and back: digit added in at position j.
std::uint64_t radixDigit(const Natural& x, int bits, int j) {
    const int bit = bits * j, word = bit / 32, offset = bit % 32;
    const auto limb = [&](int i) { return i < maxLimbs ? std::uint64_t{x.limbs[i]} : 0; };
    std::uint64_t v = (limb(word) | limb(word + 1) << 32) >> offset;
    if (offset != 0) v |= limb(word + 2) << (64 - offset);
    return v & ((std::uint64_t{1} << bits) - 1);
}

void addRadixDigit(Natural& x, int bits, int j, std::uint64_t digit) {
    const int bit = bits * j, word = bit / 32, offset = bit % 32;
    const auto add = [&](int i, std::uint64_t part) {
        if (i < maxLimbs) x.limbs[i] |= static_cast<Limb>(part);
    };
    const std::uint64_t low = digit << offset;
    add(word, low);
    add(word + 1, low >> 32);
    if (offset + bits > 64) add(word + 2, digit >> (64 - offset));
}

Limb radixLimb(const Natural& x, int j) { return static_cast<Limb>(radixDigit(x, radixBits, j)); }

namespace {

const cpu::PathList<Path, 3>& paths() {
    static const cpu::PathList<Path, 3> list = [] {
        cpu::PathList<Path, 3> list;
        list.offer(portablePath());
#if TESSALY_X86
        list.offer(avx2Path());
        list.offer(avx512IfmaPath());
#endif
        return list;
    }();
    return list;
}

}  // namespace

std::optional<Path> portablePath() { return Path{"portable", nullptr, nullptr}; }

std::span<const Path> availablePaths() { return paths().all(); }

const Path& activePath() { return paths().active(); }

bool parse(std::string_view text, Natural& value) {
    value = Natural{};
    std::size_t first = 0;
    while (first < text.size() && text[first] == '0') ++first;
    const std::string_view digits = text.substr(first);
    if (digits.size() > static_cast<std::size_t>(maxDigits)) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    // Nine digits at a time; the first chunk takes the odd ones out.
    std::size_t at = 0, chunk = digits.size() % 9 == 0 ? 9 : digits.size() % 9;
    for (; at < digits.size(); at += chunk, chunk = 9) {
        Limb part = 0, scale = 1;
        for (std::size_t k = 0; k < chunk; ++k) {
            part = part * 10 + static_cast<Limb>(digits[at + k] - '0');
            scale *= 10;
        }
        multiplyAdd(value, scale, part);
    }
    trim(value);
    return true;
}

std::size_t format(const Natural& value, char* out) {
    if (value.size == 0) {
        out[0] = '0';
        return 1;
    }
    Natural rest = value;
    Limb chunks[16];
    int count = 0;
    while (rest.size > 0) chunks[count++] = divideSmall(rest, billion);
    char* p = out;
    for (int i = count - 1; i >= 0; --i) {
        char digits[9];
        Limb chunk = chunks[i];
        for (int k = 8; k >= 0; --k, chunk /= 10) digits[k] = static_cast<char>('0' + chunk % 10);
        int start = 0;
        if (i == count - 1)
            while (start < 8 && digits[start] == '0') ++start;  // no leading zeros
        for (int k = start; k < 9; ++k) *p++ = digits[k];
    }
    return static_cast<std::size_t>(p - out);
}

int compare(const Natural& a, const Natural& b) {
    if (a.size != b.size) return a.size < b.size ? -1 : 1;
    for (int i = a.size - 1; i >= 0; --i)
        if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
    return 0;
}

ModularPower::ModularPower(const Natural& exponent, const Natural& modulus)
    : exponent_(exponent), modulus_(modulus), montgomery_(modulus.limbs[0] & 1) {
    if (!montgomery_) return;
    inverse_ = negatedInverse(modulus.limbs[0]);
    rSquared_ = powerOfTwoModulo(64 * modulus.size, modulus);
    if (activePath().prepare) activePath().prepare(batch_, modulus);
}

ModularPower::~ModularPower() { wipeObject(exponent_); }

void ModularPower::powerMany(const Natural* bases, Natural* results, std::size_t count) const {
    const Path& path = activePath();
    std::size_t i =
        montgomery_ && path.powerMany ? path.powerMany(batch_, exponent_, modulus_, bases, results, count) : 0;
    for (; i < count; ++i) results[i] = power(bases[i]);
}

Natural ModularPower::power(const Natural& base) const {
    if (montgomery_) return powerMontgomery(base, exponent_, modulus_, rSquared_, inverse_);
    return powerPlain(base, exponent_, modulus_);
}

NumberOperation::NumberOperation(const char* exponentText, const char* modulusText)
    : keysWellFormed_(parse(exponentText ? exponentText : "", exponent_) &&
                      parse(modulusText ? modulusText : "", modulus_)) {
    if (keysWellFormed_ && exponent_.size > 0 && modulus_.size > 0) power_.emplace(exponent_, modulus_);
}

NumberOperation::~NumberOperation() { wipeObject(exponent_); }

Status NumberOperation::check(const Natural& number) const {
    if (!keysWellFormed_) return Status::malformedText;
    if (compare(number, modulus_) >= 0) return Status::notBelowModulus;  // always for modulus 0
    if (exponent_.size == 0) return Status::zeroExponent;
    return Status::success;
}

Status NumberOperation::check(std::string_view text, Natural& number) const {
    if (!keysWellFormed_ || !parse(text, number)) return Status::malformedText;
    return check(number);
}

void NumberOperation::runMany(const Natural* numbers, Natural* results, std::size_t count) const {
    if (count > 0) power_->powerMany(numbers, results, count);
}

}  // namespace tessaly::rsa
