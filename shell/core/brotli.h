/*
 * Declares decompression of an in-memory Brotli buffer into a string.
 */
#pragma once
#include <cstddef>
#include <string>

#include "result.h"

namespace shell {

Result<std::string> brotli_decompress(const unsigned char* data, std::size_t size);

}  // namespace shell
