/*
 * Decompresses a whole in-memory Brotli buffer into a string by streaming it through one decoder
 * in 64 KiB chunks.
 */
#include "brotli.h"

#include <memory>

#include <brotli/decode.h>

namespace shell {

Result<std::string> brotli_decompress(const unsigned char* data, std::size_t size) {
    // The unique_ptr destroys the decoder on every return path.
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder) return make_error("out of memory creating the Brotli decoder");

    std::string output;
    std::size_t available_in = size;
    const std::uint8_t* next_in = data;
    for (;;) {
        char chunk[64 * 1024];
        std::size_t available_out = sizeof chunk;
        auto* next_out = reinterpret_cast<std::uint8_t*>(chunk);
        const auto state =
            BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        // Bytes written this round are appended before the state is checked, so the final partial
        // chunk is kept on success.
        output.append(chunk, sizeof chunk - available_out);
        if (state == BROTLI_DECODER_RESULT_SUCCESS) return output;
        if (state == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
        // All input was consumed without the stream ending, so the data was cut short.
        if (state == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return make_error("truncated Brotli data");
        return make_error(std::string("damaged Brotli data: ") +
                          BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
    }
}

}  // namespace shell
