#include "platform/web/browser_keys.h"

#include <cctype>
#include <cstring>
#include <string>

namespace velomi::web {

namespace {

struct NamedKey {
  const char* name;
  PcKey key;
};

constexpr NamedKey kNamedKeys[] = {
    {"Home", PcKey::kHome},
    {"ArrowUp", PcKey::kUp},
    {"PageUp", PcKey::kPageUp},
    {"ArrowLeft", PcKey::kLeft},
    {"ArrowRight", PcKey::kRight},
    {"End", PcKey::kEnd},
    {"ArrowDown", PcKey::kDown},
    {"PageDown", PcKey::kPageDown},
    {"Insert", PcKey::kInsert},
    {"Delete", PcKey::kDelete},
    {"Enter", PcKey::kEnter},
    {"Backspace", PcKey::kBackspace},
    {"Tab", PcKey::kTab},
    {"Escape", PcKey::kEscape},
    {"F1", PcKey::kF1},
    {"F2", PcKey::kF2},
    {"F3", PcKey::kF3},
    {"F4", PcKey::kF4},
    {"F5", PcKey::kF5},
    {"F6", PcKey::kF6},
    {"F7", PcKey::kF7},
    {"F8", PcKey::kF8},
    {"F9", PcKey::kF9},
    {"F10", PcKey::kF10},
    {"F11", PcKey::kF11},
    {"F12", PcKey::kF12},
};

// One character: a UTF-8 sequence of one code point.
bool IsOneCharacter(const char* s) {
  const std::size_t n = std::strlen(s);
  if (n == 0) return false;
  const auto lead = static_cast<unsigned char>(s[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return n == length;
}

// The letter of a key with Ctrl or Alt: the layout's letter, else (another alphabet) the key's
// position; -1 for any other key.
int LetterOf(const char* key, const char* code) {
  if (key[0] != '\0' && key[1] == '\0' && std::isalpha(static_cast<unsigned char>(key[0])))
    return std::tolower(static_cast<unsigned char>(key[0])) - 'a';
  if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == '\0') return code[3] - 'A';
  return -1;
}

}  // namespace

KeyBytes TranslateBrowserKey(const char* key, const char* code, PcModifiers modifiers) {
  // Ctrl or Alt (but not both: that is AltGr on some systems) with a letter key: the letter of
  // the layout, as the window takes it; a key of another alphabet by its position.
  if (modifiers.ctrl != modifiers.alt) {
    const int letter = LetterOf(key, code);
    if (letter >= 0) return TranslatePcKey(static_cast<PcKey>(static_cast<int>(PcKey::kLetterA) + letter), modifiers);
  }
  for (const NamedKey& named : kNamedKeys)
    if (std::strcmp(key, named.name) == 0) return TranslatePcKey(named.key, modifiers);
  if (IsOneCharacter(key)) {
    const std::string bytes = TextToCp437(key);
    if (bytes.size() == 1) return {1, {static_cast<std::uint8_t>(bytes[0]), 0}};
  }
  return {};
}

std::optional<Gesture::Kind> BrowserHostKeyOf(const char* key, const char* code, PcModifiers modifiers) {
  if (modifiers.ctrl && !modifiers.alt && LetterOf(key, code) == 's' - 'a') return Gesture::Kind::kSave;
  if (modifiers.alt && !modifiers.ctrl && std::strcmp(key, "ArrowLeft") == 0) return Gesture::Kind::kBack;
  if (modifiers.alt && !modifiers.ctrl && std::strcmp(key, "ArrowRight") == 0) return Gesture::Kind::kForward;
  return std::nullopt;
}

bool BrowserKeepsKey(const char* key, const char* code, PcModifiers modifiers) {
  if (std::strcmp(key, "F5") == 0) return true;
  return modifiers.ctrl && !modifiers.alt && LetterOf(key, code) == 'r' - 'a';
}

}  // namespace velomi::web
