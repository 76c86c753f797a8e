#pragma once

#include <string>
#include <string_view>

namespace brenvale::upload {

// The SHA-256 of the bytes, as 64 lowercase hex digits, as sha256sum and
// CMake's file(SHA256) write it.
std::string Sha256Hex(std::string_view bytes);

}  // namespace brenvale::upload
