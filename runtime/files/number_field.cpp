/*
 * Turns the bytes of a numeric INPUT # field into the value of a numeric variable. feed runs a
 * state machine over an optional sign or &H/&O prefix, the mantissa, the fraction and the
 * exponent, while add_digit drops leading zeros and keeps integer_digits_ so that position() gives
 * the power of ten of the first kept digit. store_number checks the type word and then dispatches.
 * Hexadecimal and octal fields become a 64-bit pattern. Decimal fields reach small integers and
 * floats through decimal_value as a double, while store_64 builds 64-bit integers straight from
 * the digits, keeping precision a double would lose.
 */
#include "runtime/files/number_field.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "runtime/console/input_types.h"

namespace quendrel {
namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(int c) { return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool is_exponent_letter(int c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }
// The caller passes only hexadecimal digits; or-ing 0x20 lowercases A to F, so 'C' gives 'c' - 'a'
// + 10 = 12.
int hex_value(char c) {
    if (c <= '9') return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// Whether the digits are above the limit when both are read from the left,
// over no more digits than the limit has; the first difference decides.
bool digits_above(const std::string& digits, const char* limit) {
    size_t n = std::strlen(limit);
    // When the digits share the whole of the limit's prefix the result is false, so equal values
    // pass: for a negative 64-bit field, "9223372036854775808" is not above its limit, but
    // "9223372036854775809" is.
    for (size_t i = 0; i < n && i < digits.size(); ++i) {
        if (digits[i] != limit[i]) return digits[i] > limit[i];
    }
    return false;
}

// The unsigned 64-bit pattern of a hexadecimal or octal field; false when
// it has more digits than 64 bits hold.
bool pattern_value(const NumberFieldReader& field, uint64_t& value) {
    const std::string& digits = field.digits();
    value = 0;
    if (field.radix() == NumberFieldReader::Radix::Hexadecimal) {
        // Each hexadecimal digit holds 4 bits, so 16 digits fill 64 bits.
        if (digits.size() > 16) return false;
        for (char c : digits) value = value << 4 | uint64_t(hex_value(c));
    } else {
        // Twenty-two octal digits give 66 bits, so they fit only when the first digit uses no more
        // than its lowest bit, that is, when it is 0 or 1.
        if (digits.size() > 22 || (digits.size() == 22 && digits[0] > '1')) return false;
        for (char c : digits) value = value << 3 | uint64_t(c - '0');
    }
    return true;
}

// 64-bit integers come straight from the digits: the integer part, moved one
// further from zero when the first digit after it is 5 or more.
ErrorCode store_64(const NumberFieldReader& field, bool is_unsigned, void* variable) {
    const std::string& digits = field.digits();
    uint64_t magnitude = 0;
    if (!digits.empty()) {
        int64_t position = field.position();
        bool negative = field.negative();
        if (is_unsigned) {
            // A negative field of magnitude one or more cannot go unsigned. -0.3 goes on and
            // stores 0, while -0.6 rounds up to 1 and is refused at the check against largest,
            // which is 0.
            if (negative && position >= 0) return ErrorCode::Overflow;
            // Position 19 means 20 integer digits, the width of UINT64_MAX.
            if (position > 19 || (position == 19 && digits_above(digits, "18446744073709551615")))
                return ErrorCode::Overflow;
        } else {
            const char* limit = negative ? "9223372036854775808" : "9223372036854775807";
            if (position > 18 || (position == 18 && digits_above(digits, limit)))
                return ErrorCode::Overflow;
        }
        // Reads position + 1 integer digits and pads with zeros once the kept digits run out.
        // "1.25E2" has digits "125" and position 2, so it gives 125; a negative position gives 0.
        for (int64_t i = 0; i <= position; ++i)
            magnitude =
                magnitude * 10 + uint64_t(size_t(i) < digits.size() ? digits[size_t(i)] - '0' : 0);
        int64_t next_index = position + 1;
        char next = next_index >= 0 && size_t(next_index) < digits.size()
                        ? digits[size_t(next_index)]
                        : '0';
        uint64_t largest = is_unsigned ? (negative ? 0 : UINT64_MAX)
                                       : (negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX));
        // Rounds halves away from zero: "2.5" has magnitude 2 and next digit '5', so it becomes 3.
        if (next >= '5') {
            // Stepping up from the largest allowed magnitude would leave the type's range.
            if (magnitude >= largest) return ErrorCode::Overflow;
            ++magnitude;
        }
        if (negative) magnitude = ~magnitude + 1;  // two's complement of the magnitude
    }
    std::memcpy(variable, &magnitude, 8);
    return ErrorCode::None;
}

ErrorCode store_small_integer(const NumberFieldReader& field, int bits, bool is_unsigned,
                              void* variable) {
    int64_t result;
    // The mask of the width; 16 bits gives 0xFFFF.
    uint64_t top = (uint64_t(1) << bits) - 1;
    if (field.radix() != NumberFieldReader::Radix::Decimal) {
        uint64_t pattern;
        if (!pattern_value(field, pattern) || pattern > top) return ErrorCode::Overflow;
        result = int64_t(pattern);
        // Patterns are bits, so a set top bit counts negative: &HFFFF in a signed 16-bit variable
        // is 65535 - 65536 = -1.
        if (!is_unsigned && (pattern >> (bits - 1)) != 0) result -= int64_t(top) + 1;
    } else {
        double value;
        if (!decimal_value(field, value)) return ErrorCode::Overflow;
        if (!(value >= -0x1p63 && value <= 0x1p63)) return ErrorCode::Overflow;
        // Unlike store_64, 2.5 becomes 2 and 3.5 becomes 4.
        double rounded = std::nearbyint(value);  // halves to even
        double low = is_unsigned ? 0.0 : -std::ldexp(1.0, bits - 1);
        double high = is_unsigned ? double(top) : std::ldexp(1.0, bits - 1) - 1;
        if (rounded < low || rounded > high) return ErrorCode::Overflow;
        result = int64_t(rounded);
    }
    // Only 8, 16 and 32 arrive here, so the default case writes 32 bits.
    switch (bits) {
        case 8: {
            uint8_t v = uint8_t(result);
            std::memcpy(variable, &v, 1);
            break;
        }
        case 16: {
            uint16_t v = uint16_t(result);
            std::memcpy(variable, &v, 2);
            break;
        }
        default: {
            uint32_t v = uint32_t(result);
            std::memcpy(variable, &v, 4);
            break;
        }
    }
    return ErrorCode::None;
}

}  // namespace

bool NumberFieldReader::feed(int byte) {
    switch (state_) {
        case State::Start:
            if (byte == '&') {
                state_ = State::Ampersand;
                return true;
            }
            if (byte == '+' || byte == '-') {
                negative_ = byte == '-';
                state_ = State::Mantissa;
                return true;
            }
            // A first byte that is neither '&' nor a sign is taken as a mantissa byte.
            [[fallthrough]];
        case State::Mantissa:
            if (is_digit(byte)) {
                add_digit(char(byte), false);
                state_ = State::Mantissa;
                return true;
            }
            if (byte == '.') {
                state_ = State::Fraction;
                return true;
            }
            if (is_exponent_letter(byte)) {
                state_ = State::ExponentLetter;
                return true;
            }
            return false;
        case State::Ampersand:
            if (byte == 'H' || byte == 'h')
                radix_ = Radix::Hexadecimal;
            else if (byte == 'O' || byte == 'o')
                radix_ = Radix::Octal;
            else
                return false;
            state_ = State::Radix;
            return true;
        case State::Radix:
            if (radix_ == Radix::Hexadecimal ? !is_hex_digit(byte) : !(byte >= '0' && byte <= '7'))
                return false;
            // Radix digits are kept as given, leading zeros included, up to kMaxDigits; any more
            // set overflow.
            if (digits_.size() < kMaxDigits)
                digits_.push_back(char(byte));
            else
                overflow_ = true;
            return true;
        case State::Fraction:
            if (is_digit(byte)) {
                add_digit(char(byte), true);
                return true;
            }
            if (is_exponent_letter(byte)) {
                state_ = State::ExponentLetter;
                return true;
            }
            return false;
        case State::ExponentLetter:
            if (byte == '+' || byte == '-') {
                exponent_negative_ = byte == '-';
                state_ = State::ExponentSign;
                return true;
            }
            // An exponent letter followed directly by a digit goes straight to the exponent.
            [[fallthrough]];
        case State::ExponentSign:
        case State::Exponent:
            if (!is_digit(byte)) return false;
            state_ = State::Exponent;
            // Leading exponent zeros are not counted, so "E0005" uses one of the 18 digits; the
            // cap keeps exponent_ below 10^18, within int64_t.
            if (exponent_digits_ == 0 && byte == '0') return true;
            if (exponent_digits_ == kMaxExponentDigits) {
                overflow_ = true;
                return true;
            }
            exponent_ = exponent_ * 10 + (byte - '0');
            ++exponent_digits_;
            return true;
    }
    return false;
}

void NumberFieldReader::add_digit(char digit, bool fraction) {
    // Leading zeros are dropped. In "0.005" the two zeros after the point take integer_digits_ to
    // -2, so position() gives -3, which is 5E-3.
    if (digits_.empty() && digit == '0') {
        if (fraction) --integer_digits_;  // a zero between the point and the first digit
        return;
    }
    if (digits_.size() < kMaxDigits)
        digits_.push_back(digit);
    else
        overflow_ = true;
    // Integer digits past kMaxDigits still count here, so the magnitude stays right even when the
    // digits are cut.
    if (!fraction) ++integer_digits_;
}

int64_t NumberFieldReader::position() const {
    // "12.5E3" has 2 integer digits and exponent 3, so position 4, which is 1.25E4.
    return integer_digits_ - 1 + (exponent_negative_ ? -exponent_ : exponent_);
}

bool decimal_value(const NumberFieldReader& field, double& value) {
    const std::string& digits = field.digits();
    value = 0.0;
    // A field with no significant digits is zero, keeping its sign as -0.0.
    if (digits.empty()) {
        if (field.negative()) value = -0.0;
        return true;
    }
    int64_t position = field.position();
    // Refuses fields above the largest double, compared by position and then by its leading
    // digits.
    if (position > 308 || (position == 308 && digits_above(digits, "17976931348623157")))
        return false;
    // Below any representable double, the value becomes a signed zero.
    if (position < -324) {
        if (field.negative()) value = -0.0;
        return true;
    }
    // Up to 17 digits, the rest dropped, written as an integer mantissa so
    // the conversion does not depend on the locale's decimal point.
    size_t kept = digits.size() < 17 ? digits.size() : 17;
    std::string text = field.negative() ? "-" : "";
    text.append(digits, 0, kept);
    text += 'E';
    // The kept digits are read as an integer, so the exponent moves down by kept - 1: "1.25E2"
    // becomes "125E0".
    text += std::to_string(position - int64_t(kept - 1));
    value = std::strtod(text.c_str(), nullptr);
    return true;
}

ErrorCode store_number(const NumberFieldReader& field, int32_t type_word, void* variable) {
    int bits = type_size_bits(type_word);
    bool is_float = (type_word & kTypeFloat) != 0;
    bool is_unsigned = (type_word & kTypeUnsigned) != 0;
    // String type words are refused before their width is looked at.
    if (type_word & kTypeString) return ErrorCode::IllegalFunctionCall;
    if (is_float ? (bits != 32 && bits != 64 && bits != 256)
                 : (bits != 8 && bits != 16 && bits != 32 && bits != 64))
        return ErrorCode::IllegalFunctionCall;
    // Checked after the type, so a non-numeric word reports error 5 even for an overflowing field.
    if (field.overflow()) return ErrorCode::Overflow;
    bool pattern = field.radix() != NumberFieldReader::Radix::Decimal;

    if (!is_float) {
        if (bits < 64) return store_small_integer(field, bits, is_unsigned, variable);
        // A 64-bit pattern is stored as bits, so &HFFFFFFFFFFFFFFFF reads as -1 in a signed
        // variable.
        if (!pattern) return store_64(field, is_unsigned, variable);
        uint64_t value;
        if (!pattern_value(field, value)) return ErrorCode::Overflow;
        std::memcpy(variable, &value, 8);
        return ErrorCode::None;
    }

    long double value;
    if (pattern) {
        uint64_t bits_value;
        if (!pattern_value(field, bits_value)) return ErrorCode::Overflow;
        // For floats a pattern counts as an unsigned number, not as the bits of a float.
        value = static_cast<long double>(bits_value);
    } else {
        double decimal;
        if (!decimal_value(field, decimal)) return ErrorCode::Overflow;
        value = decimal;
    }
    if (bits == 32) {
        // Beyond the largest single the result is overflow, not infinity.
        if (std::fabs(value) > static_cast<long double>(3.402823466E38)) return ErrorCode::Overflow;
        float single = float(value);
        std::memcpy(variable, &single, 4);
    } else if (bits == 64) {
        double dbl = double(value);
        std::memcpy(variable, &dbl, 8);
    } else {
        // Extended variables occupy 32 bytes; the value fills the front.
        std::memset(variable, 0, 32);
        std::memcpy(variable, &value, sizeof(long double));
    }
    return ErrorCode::None;
}

}  // namespace quendrel
