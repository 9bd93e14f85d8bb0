// Test support: SHA-256 (FIPS 180-4) of a byte string, as 64 lower-case hex digits.
#pragma once

#include <string>
#include <string_view>

namespace velomi::test {

std::string Sha256Hex(std::string_view bytes);

}  // namespace velomi::test
