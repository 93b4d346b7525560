/*
 * Replaces ill-formed UTF-8 by scanning one sequence at a time: sequence_length accepts only
 * well-formed sequences, and valid_utf8 copies those and writes U+FFFD for each byte that starts
 * none.
 */
#include "utf8.h"

namespace shell {

namespace {

// Length of the valid sequence starting at `i`, or 0.
std::size_t sequence_length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    // C0, C1 and F5 to FF never lead, so they reach the last branch; E0 and F0 raise the second
    // byte's floor against overlong forms, and F4 caps it at U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, low = 0xA0;
    else if (lead == 0xED) length = 3, high = 0x9F;  // no surrogates
    else if ((lead >= 0xE1 && lead <= 0xEC) || (lead >= 0xEE && lead <= 0xEF)) length = 3;
    else if (lead == 0xF0) length = 4, low = 0x90;
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else if (lead == 0xF4) length = 4, high = 0x8F;
    else return 0;
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

}  // namespace

std::string valid_utf8(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const auto length = sequence_length(text, i); length > 0) {
            result.append(text.substr(i, length));
            i += length;
        } else {
            result += "\xEF\xBF\xBD";
            // Only one byte is skipped, so E2 82 41 gives U+FFFD, U+FFFD, "A": 82 cannot lead
            // either.
            ++i;
        }
    }
    return result;
}

}  // namespace shell
