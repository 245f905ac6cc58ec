// The decimal arithmetic, step for step: schoolbook subtraction and multiplication, division
// by shift and subtract, and the right-to-left binary modular power.
#include "common/bignum.h"

namespace tessaly::bignum {

void zero(DecimalNumber& a) { a.fill(0); }

void copy(DecimalNumber& destination, const DecimalNumber& source) { destination = source; }

// With the most significant digit first and fixed-width zero padding, the first differing position
// decides the order.
int compare(const DecimalNumber& a, const DecimalNumber& b) {
    for (int i = 0; i < digitCount; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// For example, 305 gives 3, and zero gives 0.
int significantDigits(const DecimalNumber& a) {
    for (int i = 0; i < digitCount; ++i)
        if (a[i] != 0) return digitCount - i;
    return 0;
}

// Working on the copy t lets result be the same object as a. For example, 1000 - 1: the last digit
// borrows to give 10, the two zeros become 9, the leading 1 becomes 0, and the result is 0999.
void subtract(const DecimalNumber& a, const DecimalNumber& b, DecimalNumber& result) {
    DecimalNumber t = a;
    for (int i = digitCount - 1; i >= 0; --i) {
        if (t[i] < b[i]) {
            t[i] += 10;
            int j = i - 1;  // borrow: zeros become nines up to the first nonzero digit
            while (j > 0 && t[j] == 0) t[j--] = 9;
            if (j >= 0) --t[j];
        }
        result[i] = static_cast<std::uint8_t>(t[i] - b[i]);
    }
}

// This is schoolbook multiplication from the least significant digits, skipping each operand's
// leading zeros through ia and ib. Each product adds its ones digit at p and pushes its tens, plus
// any overflow of that sum, into p - 1. The p > 0 test keeps writes inside the array.
void multiply(const DecimalNumber& a, const DecimalNumber& b, DecimalNumber& result) {
    zero(result);
    const int ia = digitCount - significantDigits(a);
    const int ib = digitCount - significantDigits(b);
    if (ia == digitCount) return;
    for (int i = digitCount - 1; i >= ia; --i) {
        int p = i;
        for (int j = digitCount - 1; j >= ib; --j, --p) {
            const int product = a[i] * b[j];
            const int q = product / 10;
            int digit = result[p] + product - 10 * q;
            if (p > 0) result[p - 1] = static_cast<std::uint8_t>(result[p - 1] + digit / 10 + q);
            result[p] = static_cast<std::uint8_t>(digit % 10);
        }
    }
}

namespace {

// The number shifted up by k decimal places.
DecimalNumber shifted(const DecimalNumber& a, int k) {
    // Digits move toward index 0, multiplying by 10^k. For example, 37 shifted by 2 becomes 3700,
    // and the top k digits fall off.
    DecimalNumber t{};
    for (int i = k; i < digitCount; ++i) t[i - k] = a[i];
    return t;
}

}  // namespace

// Each step subtracts divisor·10^k for the largest k that fits and adds 10^k to the quotient. For
// example, 700 / 3 subtracts 300 twice, 30 three times and 3 three times, leaving quotient 233 and
// remainder 1.
void divide(const DecimalNumber& a, const DecimalNumber& divisor, DecimalNumber& remainder, DecimalNumber& quotient) {
    zero(quotient);
    remainder = a;
    const int n = significantDigits(divisor);
    // A dividend below the divisor keeps quotient 0 with the dividend as remainder. An equal one
    // gives quotient 1 and remainder 0.
    int order = compare(remainder, divisor);
    if (order < 0) return;
    if (order == 0) {
        zero(remainder);
        quotient[digitCount - 1] = 1;
        return;
    }
    do {
        const int d = significantDigits(remainder) - n;
        int k = 0;
        if (d >= 1) {
            // Compare the remainder's top n digits with the divisor's digits.
            const int top = digitCount - significantDigits(remainder);
            int first = 0;
            for (int i = 0; i < n && first == 0; ++i) {
                const int r = remainder[top + i], s = divisor[digitCount - n + i];
                first = r < s ? -1 : r > s ? 1 : 0;
            }
            // When the remainder's leading n digits are below the divisor, shifting by d would
            // overshoot, so one place less is used.
            k = first < 0 ? d - 1 : d;
        }
        ++quotient[digitCount - 1 - k];
        subtract(remainder, shifted(divisor, k), remainder);
        order = compare(remainder, divisor);
    } while (order > 0);
    // The loop exits on equality without subtracting, so the final divisor is taken off here.
    if (order == 0) {
        zero(remainder);
        ++quotient[digitCount - 1];
    }
}

// The exponent is halved repeatedly, and each remainder becomes the next bit from index 511 down.
// For example, 6 gives 0, 1, 1 at 511, 510, 509 and the marker at 508. A zero exponent puts the
// marker at 511.
void binaryExpansion(const DecimalNumber& exponent, ExponentBits& bits) {
    bits.fill(0);
    int index = 511;
    const DecimalNumber two = fromInteger(2);
    DecimalNumber t = exponent, remainder, quotient;
    while (significantDigits(t) > 0) {
        divide(t, two, remainder, quotient);
        bits[index--] = remainder[digitCount - 1];
        t = quotient;
    }
    bits[index] = endMarker;
}

// power holds base^(2^i) mod modulus and is squared each step; accumulator takes it whenever bit i
// is set, with bit 0 handled by the initial value. For example, 3^6 mod 7: power 2 then 4,
// accumulator 2 then 8 mod 7 = 1. Keeping the modulus to 64 digits keeps each product within
// multiply's 128-digit limit.
void modularPower(const DecimalNumber& base, const DecimalNumber& modulus, DecimalNumber& result,
                  const ExponentBits& bits) {
    DecimalNumber power = base, accumulator = bits[511] == 1 ? base : fromInteger(1);
    DecimalNumber product, quotient;
    for (int index = 510; bits[index] != endMarker; --index) {
        multiply(power, power, product);
        divide(product, modulus, power, quotient);
        if (bits[index] == 1) {
            multiply(power, accumulator, product);
            divide(product, modulus, accumulator, quotient);
        }
    }
    result = accumulator;
}

// The value fills from the least significant end. Any 64-bit value has at most 20 decimal digits,
// so it always fits.
DecimalNumber fromInteger(std::uint64_t value) {
    DecimalNumber a{};
    for (int i = digitCount - 1; i >= 0 && value != 0; --i, value /= 10) a[i] = static_cast<std::uint8_t>(value % 10);
    return a;
}

}  // namespace tessaly::bignum
