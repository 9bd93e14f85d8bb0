// The key bytes the program reads. A key is one byte per read: a character key gives its code page
// 437 code; an extended key (arrows, cursor block, function keys) gives 0 and then its BIOS scan
// code. Keys are compared as bytes, so the second byte of an arrow equals a capital letter
// (72 'H' up, 75 'K' left, 77 'M' right, 80 'P' down, 83 'S' Delete, 81 'Q' PgDn): wherever arrows
// are tested, those capitals act as the arrows too.
#pragma once

#include <cstdint>

namespace velomi::key {

// Character keys.
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kSpace = 32;

// The first byte of an extended key.
constexpr std::uint8_t kExtended = 0;

// Scan codes: the second byte of an extended key.
constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
constexpr std::uint8_t kHome = 71;
constexpr std::uint8_t kUp = 72;
constexpr std::uint8_t kPageUp = 73;
constexpr std::uint8_t kLeft = 75;
constexpr std::uint8_t kRight = 77;
constexpr std::uint8_t kEnd = 79;
constexpr std::uint8_t kDown = 80;
constexpr std::uint8_t kPageDown = 81;
constexpr std::uint8_t kInsert = 82;
constexpr std::uint8_t kDelete = 83;
constexpr std::uint8_t kF11 = 133;
constexpr std::uint8_t kF12 = 134;

constexpr bool IsArrow(std::uint8_t scan) { return scan == kUp || scan == kLeft || scan == kRight || scan == kDown; }

}  // namespace velomi::key
