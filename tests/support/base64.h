/*
 * Encodes bytes as base64 text with '=' padding and decodes such text back. The encoder turns each
 * group of up to three input bytes into four output characters. The decoder skips any character
 * that is not in the alphabet, so padding, line breaks and stray characters are dropped silently
 * rather than reported.
 */
#pragma once
#include <string>
#include <string_view>

namespace test {

inline constexpr std::string_view base64_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

inline std::string base64_encode(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Up to three bytes are packed into 24 bits with the first byte highest, and missing bytes
        // stay zero. With two bytes, the last 6-bit group is replaced by one '=', giving three
        // symbols plus padding.
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 2]);
        out += base64_alphabet[(value >> 18) & 63];
        out += base64_alphabet[(value >> 12) & 63];
        out += i + 1 < bytes.size() ? base64_alphabet[(value >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? base64_alphabet[value & 63] : '=';
    }
    return out;
}

inline std::string base64_decode(std::string_view text) {
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (const char c : text) {
        const auto index = base64_alphabet.find(c);
        if (index == std::string_view::npos) continue;
        // Symbols add six bits at a time, and a byte is taken from the top of the pending bits
        // once eight are present. Bits shifted past the top of value are lost, but only the lowest
        // few are ever read. Fewer than eight bits left at the end are dropped, so two symbols
        // give one byte.
        value = (value << 6) | static_cast<unsigned>(index);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return out;
}

}  // namespace test
