/*
 * Renders one value into a PRINT USING style template and appends the result to an output string.
 * A load step turns a number into a decimal digit string, digits_, with a power-of-ten adjustment,
 * exponent_adjust_, and a sign. walk then copies literal template text into pending_, renders the
 * value at the first numeric or string field it meets through place_fixed, place_exponent or
 * place_string, and flush appends pending_ to the output. The position walk returns lets the
 * caller's next value start at the field after the one used. A pending error makes every entry
 * point return 0 without touching the output.
 */
#include "runtime/strings/format_using.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace quendrel {

namespace {

// Significant digits of the scientific expansion of singles and doubles.
constexpr int kScientificPrecision = 255;

// Below this magnitude the fixed expansion of an extended value with 255
// decimals has at most 769 + 255 digits and fits the digit buffer; above it
// the value is an integer and is taken as the buffer's worth of leading
// digits instead.
constexpr long double kExtendedFixedLimit = 1e768L;

// Counts the decimal digits of v, never fewer than 1: 0 gives 1 and 100 gives 3. The count sizes
// the exponent in place_exponent.
int32_t decimal_digits(uint64_t v) {
    int32_t n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

}  // namespace

// ---- loading a number ------------------------------------------------------

void FormatUsing::append_digits(const char* text, const char* end, bool fractional) {
    // Stops at the first non-digit. The value is the digits read as an integer times ten to
    // exponent_adjust_, so each fraction digit lowers it by one: "1" followed by the fraction "5"
    // gives 15 and -1. Fraction digits past kDigitCapacity are simply dropped.
    for (const char* p = text; p < end && *p >= '0' && *p <= '9'; ++p) {
        if (digit_count_ < kDigitCapacity) {
            digits_[digit_count_++] = *p;
            if (fractional) --exponent_adjust_;
        } else if (!fractional) {
            ++exponent_adjust_;  // a dropped integer digit still scales the value
        }
    }
}

void FormatUsing::normalise(bool negative) {
    // Only leading zeros are removed, with memmove shifting the rest down to index 0; trailing
    // zeros stay as digits. For zero the sign is dropped too, so it never shows a minus.
    int32_t first = 0;
    while (first < digit_count_ && digits_[first] == '0') ++first;
    if (first == digit_count_) {
        // Zero (negative zero included): the single digit 0.
        digits_[0] = '0';
        digit_count_ = 1;
        exponent_adjust_ = 0;
        negative_ = false;
        return;
    }
    std::memmove(digits_, digits_ + first, size_t(digit_count_ - first));
    digit_count_ -= first;
    negative_ = negative;
}

bool FormatUsing::load_magnitude(uint64_t magnitude, bool negative) {
    char buf[20];
    // 20 bytes hold the longest uint64_t, 18446744073709551615.
    const char* end = std::to_chars(buf, buf + sizeof buf, magnitude).ptr;
    digit_count_ = 0;
    exponent_adjust_ = 0;
    append_digits(buf, end, false);
    normalise(negative);
    return true;
}

bool FormatUsing::load_scientific(double value) {
    if (!std::isfinite(value)) {
        errors_.raise_error(ErrorCode::IllegalFunctionCall);
        return false;
    }
    // The exact decimal expansion rounded to 256 significant digits, the
    // digits printf's "% .255E" gives (to_chars is defined to match it).
    char buf[300];  // d.<255 digits>e-324
    // Precision 255 gives one digit before the point and 255 after it, as d.<255 digits>e±XX. A
    // float arrives here widened to double, which is exact.
    const char* end = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                    std::chars_format::scientific, kScientificPrecision)
                          .ptr;
    digit_count_ = 0;
    exponent_adjust_ = 0;
    append_digits(buf, buf + 1, false);
    append_digits(buf + 2, end, true);
    // buf[257] is the 'e', so e points at the exponent's sign; from_chars rejects a leading '+',
    // hence the skip.
    const char* e = buf + 2 + kScientificPrecision + 1;  // after 'e'
    int exponent = 0;
    std::from_chars(*e == '+' ? e + 1 : e, end, exponent);
    // The 255 fraction digits lowered exponent_adjust_ by 255, and the printed exponent restores
    // the scale: 1.5 ends as 15 followed by zeros, with adjust -255 + 0.
    exponent_adjust_ += exponent;
    normalise(std::signbit(value));
    return true;
}

bool FormatUsing::load_extended(long double value) {
    if (!std::isfinite(value)) {
        errors_.raise_error(ErrorCode::IllegalFunctionCall);
        return false;
    }
    char buf[1100];
    digit_count_ = 0;
    exponent_adjust_ = 0;
    const long double magnitude = std::fabs(value);
    int n = -1;
    // n stays -1 at or above the limit, which sends the value to the scientific branch. A fixed
    // text too long for buf goes there as well.
    if (magnitude < kExtendedFixedLimit) n = std::snprintf(buf, sizeof buf, "%.255Lf", magnitude);
    if (n > 0 && size_t(n) < sizeof buf) {
        const char* end = buf + n;
        const char* point = std::find(static_cast<const char*>(buf), end, '.');
        append_digits(buf, point, false);
        // The point is found by search because the integer part's length varies.
        if (point < end) append_digits(point + 1, end, true);
    } else {
        // Integers of 10^768 and above: their leading 1,024 digits.
        n = std::snprintf(buf, sizeof buf, "%.*Le", kDigitCapacity - 1, magnitude);
        // A scientific text too long for buf raises an error rather than cutting the number.
        if (n <= 0 || size_t(n) >= sizeof buf) {
            errors_.raise_error(ErrorCode::IllegalFunctionCall);
            return false;
        }
        const char* end = buf + n;
        append_digits(buf, buf + 1, false);
        const char* e = std::find(static_cast<const char*>(buf), end, 'e');
        append_digits(buf + 2, e, true);
        int exponent = 0;
        // The '+' must again be skipped for from_chars; without an 'e' the exponent stays 0.
        if (e < end) std::from_chars(e[1] == '+' ? e + 2 : e + 1, end, exponent);
        exponent_adjust_ += exponent;
    }
    normalise(std::signbit(value));
    return true;
}

// ---- entry points ----------------------------------------------------------

int32_t FormatUsing::format_using(StringDescriptor* tmpl, int32_t position,
                                  StringDescriptor* output, StringDescriptor* value) {
    if (errors_.pending()) return 0;
    return walk(tmpl, position, output, value);
}

int32_t FormatUsing::format_using_int64(StringDescriptor* tmpl, int64_t value, int32_t position,
                                        StringDescriptor* output) {
    if (errors_.pending()) return 0;
    // 0 - uint64_t(value) negates in unsigned arithmetic, so INT64_MIN gives 9223372036854775808
    // without signed overflow.
    load_magnitude(value < 0 ? 0 - uint64_t(value) : uint64_t(value), value < 0);
    return walk(tmpl, position, output, nullptr);
}

int32_t FormatUsing::format_using_uint64(StringDescriptor* tmpl, uint64_t value, int32_t position,
                                         StringDescriptor* output) {
    if (errors_.pending()) return 0;
    load_magnitude(value, false);
    return walk(tmpl, position, output, nullptr);
}

int32_t FormatUsing::format_using_single(StringDescriptor* tmpl, float value, int32_t position,
                                         StringDescriptor* output) {
    if (errors_.pending() || !load_scientific(value)) return 0;
    return walk(tmpl, position, output, nullptr);
}

int32_t FormatUsing::format_using_double(StringDescriptor* tmpl, double value, int32_t position,
                                         StringDescriptor* output) {
    if (errors_.pending() || !load_scientific(value)) return 0;
    // The letter is set only for this walk and then put back to 'E', so singles and later calls
    // still print E.
    exponent_letter_ = 'D';
    const int32_t next = walk(tmpl, position, output, nullptr);
    exponent_letter_ = 'E';
    return next;
}

int32_t FormatUsing::format_using_extended(StringDescriptor* tmpl, long double value,
                                           int32_t position, StringDescriptor* output) {
    if (errors_.pending() || !load_extended(value)) return 0;
    exponent_letter_ = 'F';
    const int32_t next = walk(tmpl, position, output, nullptr);
    exponent_letter_ = 'E';
    return next;
}

// ---- the template walk -----------------------------------------------------

int32_t FormatUsing::walk(StringDescriptor* tmpl, int32_t position, StringDescriptor* output,
                          const StringDescriptor* string_value) {
    const uint8_t* text = tmpl->text;
    const int32_t length = tmpl->length;
    // An out-of-range position restarts the scan at the template's beginning.
    if (position < 0 || position > length) position = 0;
    pending_.clear();

    bool placed = false;
    // from_start records that the scan has covered index 0 onward: an end with no field placed
    // wraps once to 0, and a second such end means the template holds no field.
    bool from_start = position == 0;
    int32_t i = position;
    for (;;) {
        if (i >= length) {
            if (placed) break;
            if (from_start) {  // no field anywhere
                flush(output);
                errors_.raise_error(ErrorCode::IllegalFunctionCall);
                return 0;
            }
            // With template "#.# kg" and position 3, " kg" is copied, the scan wraps, the value
            // fills "#.#" and " kg" is copied again.
            i = 0;
            from_start = true;
            continue;
        }
        NumericField field;
        if (read_numeric_field(text, length, i, field)) {
            // A second field ends the call: the text so far is flushed and the field's index is
            // returned, so the next value starts there.
            if (placed) {
                flush(output);
                return i;
            }
            if (string_value) {
                flush(output);
                errors_.raise_error(ErrorCode::TypeMismatch);
                return 0;
            }
            if (field.exponent_digits) {
                place_exponent(field);
            } else {
                place_fixed(field);
            }
            placed = true;
            i = field.end;
            continue;
        }
        if (const int32_t n = string_field_length(text, length, i)) {
            if (placed) {
                flush(output);
                return i;
            }
            if (!string_value) {
                flush(output);
                errors_.raise_error(ErrorCode::TypeMismatch);
                return 0;
            }
            place_string(text, i, n, string_value);
            placed = true;
            i += n;
            continue;
        }
        // An underscore makes the next character literal even where it would start a field; an
        // underscore at the very end is copied itself.
        if (text[i] == '_' && i + 1 < length) ++i;
        pending_.push_back(char(text[i]));
        ++i;
    }
    // Reached only after a field was placed and the template ran out, so the next call starts from
    // 0.
    flush(output);
    return 0;
}

// Where the scan of a numeric field stands.
enum class FormatUsing::FieldState { Start, AfterPlus, Integer, Decimals, Exponent };

bool FormatUsing::read_numeric_field(const uint8_t* text, int32_t length, int32_t at,
                                     NumericField& field) {
    // Start allows a sign, fill or currency lead, Integer and Decimals follow '#' and '.', and
    // Exponent follows the carets. A '+' or '-' met once positions have begun is the trailing sign
    // and always ends the field.
    FieldState state = FieldState::Start;
    int32_t j = at;
    while (j < length) {
        const uint8_t c = text[j];
        if (state >= FieldState::Integer && (c == '+' || c == '-')) {
            field.trailing_sign = char(c);
            ++j;
            break;
        }
        const int32_t taken = take_field_characters(text + j, length - j, state, field);
        if (taken == 0) break;
        j += taken;
    }
    field.end = j;
    // "+" or "." alone is no field, so walk copies it as literal text.
    return state >= FieldState::Integer && field.integer_positions + field.decimals > 0;
}

int32_t FormatUsing::take_field_characters(const uint8_t* text, int32_t rest, FieldState& state,
                                           NumericField& field) {
    const uint8_t c = text[0];
    // Carets are taken only after a position or a point, so a field never starts with them.
    if ((state == FieldState::Integer || state == FieldState::Decimals) && c == '^')
        return take_exponent(text, rest, state, field);
    if (state == FieldState::Decimals && c == '#') {
        ++field.decimals;
        return 1;
    }
    // A comma counts as a position too, but only once the integer part has begun.
    if (state == FieldState::Integer && c == ',') {
        field.separator = true;
        ++field.integer_positions;
        return 1;
    }
    if (state <= FieldState::Integer && c == '#') {
        ++field.integer_positions;
        state = FieldState::Integer;
        return 1;
    }
    // A second '.' is not taken, which ends the field there.
    if (state <= FieldState::Integer && c == '.') {
        field.point = true;
        state = FieldState::Decimals;
        return 1;
    }
    // Fill and currency leads only open a field, before any '#'.
    if (state <= FieldState::AfterPlus) {
        if (const int32_t taken = take_fill_or_currency(text, rest, state, field)) return taken;
    }
    if (state == FieldState::Start && c == '+') {
        field.leading_sign = true;
        state = FieldState::AfterPlus;
        return 1;
    }
    return 0;
}

int32_t FormatUsing::take_exponent(const uint8_t* text, int32_t rest, FieldState& state,
                                   NumericField& field) {
    // Five carets are tried first, so ^^^^^ is not read as ^^^^ plus a literal ^. The exponent
    // gets two fewer digits than there are carets, 2 or 3, and fewer than four carets end the
    // field before them.
    for (int32_t carets : {5, 4}) {
        if (rest < carets || !std::all_of(text, text + carets, [](uint8_t c) { return c == '^'; }))
            continue;
        field.exponent_digits = carets - 2;
        state = FieldState::Exponent;
        return carets;
    }
    return 0;
}

int32_t FormatUsing::take_fill_or_currency(const uint8_t* text, int32_t rest, FieldState& state,
                                           NumericField& field) {
    struct Lead {
        const char* text;
        int32_t length, positions;
        bool asterisk_fill, currency;
    };
    // "**$" is listed before "**" so the longer lead wins. Each lead adds its own count of
    // positions; the $ of "**$" adds none.
    static constexpr Lead kLeads[] = {
        {"**$", 3, 2, true, true},
        {"**", 2, 2, true, false},
        {"$$", 2, 1, false, true},
    };
    for (const Lead& lead : kLeads) {
        if (rest < lead.length || std::memcmp(text, lead.text, size_t(lead.length)) != 0) continue;
        field.asterisk_fill |= lead.asterisk_fill;
        field.currency |= lead.currency;
        field.integer_positions += lead.positions;
        state = FieldState::Integer;
        return lead.length;
    }
    return 0;
}

int32_t FormatUsing::string_field_length(const uint8_t* text, int32_t length, int32_t at) {
    const uint8_t c = text[at];
    if (c == '&' || c == '!') return 1;
    if (c != '\\') return 0;
    int32_t j = at + 1;
    while (j < length && text[j] == ' ') ++j;
    return j < length && text[j] == '\\' ? j - at + 1 : 0;
}

void FormatUsing::place_string(const uint8_t* text, int32_t at, int32_t field_length,
                               const StringDescriptor* value) {
    const char* s = reinterpret_cast<const char*>(value->text);
    switch (text[at]) {
        case '&': pending_.append(s, size_t(value->length)); break;
        case '!': pending_.push_back(value->length > 0 ? s[0] : ' '); break;
        default: {
            // The value is cut or padded with spaces to the field's width: "Hello" in a 4-wide
            // field gives "Hell".
            const int32_t n = std::min(field_length, value->length);
            pending_.append(s, size_t(n));
            pending_.append(size_t(field_length - n), ' ');
        }
    }
}

// ---- numeric fields --------------------------------------------------------

void FormatUsing::round_up() {
    // The carry starts at digits_[cursor_ - 1] and turns each 9 it passes into 0: digits "996"
    // with cursor_ 2 become "1006".
    int64_t i = cursor_ - 1;
    while (i >= 0 && digits_[i] == '9') digits_[i--] = '0';
    if (i >= 0) {
        ++digits_[i];
        return;
    }
    // Carry out of the first digit: one digit more before the point. The
    // buffer keeps a spare place, and a value is rounded only once.
    std::memmove(digits_ + 1, digits_, size_t(digit_count_));
    digits_[0] = '1';
    ++digit_count_;
}

void FormatUsing::place_fixed(const NumericField& field) {
    // start marks where this field's text begins, so a rounding retry can discard it and render
    // again.
    const size_t start = pending_.size();
    bool rounded = false;
    for (;;) {
        int64_t d = field.integer_positions;
        const int64_t f = field.decimals;
        // A zero value in a field with no integer positions takes K as 0, so it cannot overflow.
        // With K < 0 the fraction begins with -K zeros.
        const int64_t K = is_zero() && d == 0 ? 0 : integer_digits();
        // A negative value in a field without a sign of its own gives up one position to a '-'.
        const bool reserve_sign = negative_ && !field.leading_sign && !field.trailing_sign;
        if (reserve_sign) --d;
        int64_t width = d;
        // With commas every fourth position is a comma, so "#,###" (5 positions) leaves 4 digits
        // while width keeps all 5.
        if (field.separator) d -= d / 4;
        // Too many digits: a '%' marker is added and the field grows to fit them with their
        // commas.
        const bool overflow = d < K;
        if (overflow) {
            d = K;
            width = field.separator ? K + (K - 1) / 3 : K;
        }
        // k is the number of characters the integer part takes. 1234 with commas gives 4 + 3 / 3 =
        // 5, printed from p = 5 down with a comma at p = 4, as "1,234".
        const int64_t k = K <= 0 ? 0 : field.separator ? K + (K - 1) / 3 : K;
        const int64_t leading_zeros = K < 0 ? -K : 0;
        int64_t pad = width - k;
        // When nothing lies before the point and room remains, one pad place shows a 0 instead.
        const bool zero_before_point = k == 0 && pad > 0;
        if (zero_before_point) --pad;

        cursor_ = 0;
        if (overflow) pending_.push_back('%');
        if (field.leading_sign) pending_.push_back(negative_ ? '-' : '+');
        if (pad > 0) pending_.append(size_t(pad), field.asterisk_fill ? '*' : ' ');
        if (reserve_sign) pending_.push_back('-');
        if (field.currency) pending_.push_back('$');
        if (zero_before_point) pending_.push_back('0');
        for (int64_t p = k; p >= 1; --p)
            pending_.push_back(field.separator && p % 4 == 0 ? ',' : next_digit());
        if (field.point) pending_.push_back('.');
        const int64_t zeros = std::min(leading_zeros, f);
        pending_.append(size_t(zeros), '0');
        for (int64_t i = zeros; i < f; ++i) pending_.push_back(next_digit());

        // When leading zeros were cut off, the first digit not shown is a 0.
        if (!rounded && leading_zeros <= f && next_digit_rounds_up()) {
            // Rounding happens once: the next digit decides, the digits are carried, and the whole
            // field is rendered again with the new digit count.
            round_up();
            rounded = true;
            pending_.resize(start);
            continue;
        }
        break;
    }
    if (field.trailing_sign == '+') pending_.push_back(negative_ ? '-' : '+');
    // A trailing '-' shows a space for a value that is not negative.
    if (field.trailing_sign == '-') pending_.push_back(negative_ ? '-' : ' ');
}

void FormatUsing::place_exponent(const NumericField& field) {
    const size_t start = pending_.size();
    bool rounded = false;
    for (;;) {
        int64_t d = field.integer_positions, f = field.decimals;
        int32_t x = field.exponent_digits;
        bool point = field.point;
        // Unlike the fixed form, a sign place is kept for positive values too, holding a space.
        bool reserve_sign = !field.leading_sign && !field.trailing_sign;
        char reserved = negative_ ? '-' : ' ';
        if (reserve_sign) {
            // With no integer position left, the sign's place comes out of the decimals; with none
            // of those left either, one digit shows without a point.
            if (--d == -1) {
                d = 0;
                if (--f <= 0) {
                    f = 0;
                    point = false;
                    d = 1;
                }
            }
            if (!negative_ && d < 1) {
                // A positive number gives the sign's place back to the digits,
                // or shows a 0 there before the point.
                ++d;
                reserve_sign = false;
                // One digit and some decimals: no digit goes before the point, and the sign place
                // shows a 0 instead.
                if (d == 1 && f > 0) {
                    d = 0;
                    reserve_sign = true;
                    reserved = '0';
                }
            }
        }
        bool overflow = false;
        // A field with room for no digit still shows one, marked with '%'.
        if (d == 0 && f == 0) {
            overflow = true;
            d = 1;
        }
        const int64_t K = is_zero() && d == 0 ? 0 : integer_digits();
        // The exponent is K less the digits before the point: K = 4 with 2 such digits gives 2,
        // and with none before the point it is K.
        const int64_t shown = d > 0 ? (K - 1) - (d - 1) : K;
        const uint64_t magnitude = shown < 0 ? uint64_t(-shown) : uint64_t(shown);
        const int32_t exponent_width = decimal_digits(magnitude);
        // An exponent wider than the carets allow is printed in full and marked with '%'.
        if (exponent_width > x) {
            overflow = true;
            x = exponent_width;
        }

        cursor_ = 0;
        if (overflow) pending_.push_back('%');
        if (field.leading_sign) pending_.push_back(negative_ ? '-' : '+');
        if (field.currency) pending_.push_back('$');
        if (reserve_sign) pending_.push_back(reserved);
        for (int64_t i = 0; i < d; ++i) pending_.push_back(next_digit());
        if (point) pending_.push_back('.');
        for (int64_t i = 0; i < f; ++i) pending_.push_back(next_digit());
        // Rounding is checked before the exponent is written, so after a carry the next pass
        // derives K and the exponent again.
        if (!rounded && next_digit_rounds_up()) {
            round_up();
            rounded = true;
            pending_.resize(start);
            continue;
        }
        pending_.push_back(exponent_letter_);
        pending_.push_back(shown < 0 ? '-' : '+');
        // The exponent is zero-padded to x digits, so 5 in a 2-digit exponent prints E+05.
        pending_.append(size_t(x - exponent_width), '0');
        char buf[20];
        pending_.append(buf, std::to_chars(buf, buf + sizeof buf, magnitude).ptr);
        break;
    }
    if (field.trailing_sign == '+') pending_.push_back(negative_ ? '-' : '+');
    if (field.trailing_sign == '-') pending_.push_back(negative_ ? '-' : ' ');
}

// ---- output ----------------------------------------------------------------

void FormatUsing::flush(StringDescriptor* output) {
    // Nothing to append leaves the output as it is; walk, not this method, clears pending_.
    if (pending_.empty()) return;
    const uint32_t old_length = uint32_t(output->length);
    const uint32_t n = uint32_t(pending_.size());
    // The joined text goes into a new string sized for both parts, which string_assign then puts
    // in output.
    StringDescriptor* joined = heap_.string_new(old_length + n, true);
    // Read the output's text only now: making room may have moved it.
    if (old_length > 0) std::memcpy(joined->text, output->text, old_length);
    std::memcpy(joined->text + old_length, pending_.data(), n);
    heap_.string_assign(output, joined);
}

}  // namespace quendrel
