// Code page 437 and Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velomi {

// The character a code page 437 byte shows on screen (the control codes as their glyphs).
char32_t Cp437ToUnicode(std::uint8_t byte);
// The code page 437 byte of a character, if it has one.
std::optional<std::uint8_t> UnicodeToCp437(char32_t ch);
// Code page 437 text as UTF-8, every byte shown as its glyph.
std::string Cp437ToUtf8(std::string_view text);
// Appends the UTF-8 form of a character.
void AppendUtf8(std::string& out, char32_t ch);
// Decodes UTF-8; returns false on a malformed sequence.
bool DecodeUtf8(std::string_view text, std::u32string& out);

}  // namespace velomi
