/*
 * Turns the text of a key script into a list of items in the order written. ParseScript decodes
 * the text to code points, makes a key of each plain character, and offers each braced token to
 * the gesture, shift, code, poll, shot and named-key forms in that order. A poll token makes no
 * item: its count waits in pendingPolls for the next key or gesture. A fault throws ScriptError,
 * so a caller gets the whole list or none of it.
 */
#include "platform/script.h"

#include <map>
#include <string_view>
#include <utility>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace velomi {

namespace {

// The map is built on the first call and shared from then on. Its names must be lower case,
// because KeyOf folds a name before looking it up.
const std::map<std::string, std::vector<std::uint8_t>>& NamedKeys() {
  static const std::map<std::string, std::vector<std::uint8_t>> keys = [] {
    std::map<std::string, std::vector<std::uint8_t>> k = {{"enter", {key::kEnter}},
                                                          {"esc", {key::kEscape}},
                                                          {"bs", {key::kBackspace}},
                                                          {"tab", {key::kTab}},
                                                          {"space", {key::kSpace}},
                                                          {"up", {key::kExtended, key::kUp}},
                                                          {"down", {key::kExtended, key::kDown}},
                                                          {"left", {key::kExtended, key::kLeft}},
                                                          {"right", {key::kExtended, key::kRight}},
                                                          {"home", {key::kExtended, key::kHome}},
                                                          {"end", {key::kExtended, key::kEnd}},
                                                          {"pgup", {key::kExtended, key::kPageUp}},
                                                          {"pgdn", {key::kExtended, key::kPageDown}},
                                                          {"ins", {key::kExtended, key::kInsert}},
                                                          {"del", {key::kExtended, key::kDelete}},
                                                          {"f11", {key::kExtended, key::kF11}},
                                                          {"f12", {key::kExtended, key::kF12}}};
    // F1 to F10 have consecutive codes, so "f3" gets kF1 + 2; F11 and F12 do not follow on and are
    // listed above.
    for (int i = 1; i <= 10; ++i) {
      std::string name = "f";  // appended, not "f" + ...: GCC 12 warns falsely on that at -O3
      name += std::to_string(i);
      k[name] = {key::kExtended, static_cast<std::uint8_t>(key::kF1 + i - 1)};
    }
    return k;
  }();
  return keys;
}

// The switch has no default, so a compiler can point out a newly added fault that lacks a text
// here.
std::string FaultText(ScriptFault fault, const std::string& token) {
  switch (fault) {
    case ScriptFault::kNotUtf8: return "not valid UTF-8";
    case ScriptFault::kOutsideCodePage: return "a character outside code page 437";
    case ScriptFault::kUnclosedBrace: return "an unclosed {";
    case ScriptFault::kUnknownShiftKey: return "an unknown key in {shift+...}";
    case ScriptFault::kCodeOutOfRange: return "a code outside 0..255";
    case ScriptFault::kMalformedPoll: return "a malformed poll count";
    case ScriptFault::kMalformedShot: return "a malformed shot name";
    case ScriptFault::kUnknownToken: return "an unknown token {" + token + "}";
    case ScriptFault::kPollWithoutKey: return "{poll:N} with no key after it";
    case ScriptFault::kMalformedGesture: return "a malformed gesture {" + token + "}";
  }
  return {};
}

std::string ErrorText(ScriptFault fault, const std::string& token, std::size_t position) {
  std::string text = "key script: " + FaultText(fault, token);
  if (position > 0) text += " at character " + std::to_string(position);
  return text;
}

// `index` counts decoded characters from 0, not bytes; adding 1 gives the position reported and
// keeps 0 free for faults without a place.
[[noreturn]] void Fail(ScriptFault fault, std::size_t index, const std::string& token = {}) {
  throw ScriptError(fault, token, index + 1);
}

bool ParseNumber(const std::string& text, std::int64_t max, std::int64_t& out) {
  // Ten digits at most keep v far below the limit of 64 bits, so the sum cannot overflow before it
  // is compared with `max`. Leading zeros count towards the ten.
  if (text.empty() || text.size() > 10) return false;
  std::int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > max) return false;
  out = v;
  return true;
}

// A key named inside braces, or a single character.
bool KeyOf(const std::u32string& name, std::vector<std::uint8_t>& bytes) {
  // A single character keeps its case, unlike the names below. Only the shift form gets here with
  // one, since ParseScript asks for longer tokens elsewhere.
  if (name.size() == 1) {
    auto b = UnicodeToCp437(name[0]);
    if (!b) return false;
    bytes = {*b};
    return true;
  }
  std::string ascii;
  for (char32_t c : name) {
    if (c >= 0x80) return false;
    ascii.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  }
  auto it = NamedKeys().find(ascii);
  if (it == NamedKeys().end()) return false;
  bytes = it->second;
  return true;
}

// A whole number with an optional sign, at most `max` in size.
bool ParseSigned(std::string_view text, std::int64_t max, std::int64_t& out) {
  // Only a minus is taken as a sign: "+5" and a lone "-" both fail in ParseNumber, which wants at
  // least one digit and nothing else.
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  std::int64_t v = 0;
  if (!ParseNumber(std::string(text), max, v)) return false;
  out = negative ? -v : v;
  return true;
}

// "A,B,..." as exactly `count` signed numbers.
bool ParseCoordinates(std::string_view text, std::size_t count, std::vector<std::int64_t>& out) {
  constexpr std::int64_t kMostCoordinate = 100000;
  out.clear();
  for (;;) {
    // Without a comma, substr takes the rest of the text, which is the last number. "3,4" yields 3
    // and then 4, while "3," leaves an empty rest that is refused.
    const std::size_t comma = text.find(',');
    std::int64_t v = 0;
    if (!ParseSigned(text.substr(0, comma), kMostCoordinate, v)) return false;
    out.push_back(v);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out.size() == count;
}

// A gesture token ("click:3,4", "ctrl+s", ...); false when the token is none. Throws for a
// gesture token whose values are malformed.
bool ParseGesture(const std::string& token, std::size_t position, Gesture& g) {
  using K = Gesture::Kind;
  // These tokens have no value, so they are compared whole, and case matters.
  static constexpr std::pair<std::string_view, K> kKeys[] = {
      {"ctrl+s", K::kSave},   {"ctrl+p", K::kPoster},     {"ctrl+g", K::kCycleGif},
      {"alt+left", K::kBack}, {"alt+right", K::kForward},
  };
  for (const auto& [name, kind] : kKeys) {
    if (token == name) {
      g.kind = kind;
      return true;
    }
  }
  const std::size_t colon = token.find(':');
  if (colon == std::string::npos) return false;
  const std::string name = token.substr(0, colon);
  const std::string_view value = std::string_view(token).substr(colon + 1);
  std::vector<std::int64_t> v;
  const auto point = [&](K kind) {
    if (!ParseCoordinates(value, 2, v)) Fail(ScriptFault::kMalformedGesture, position, token);
    g.kind = kind;
    g.x = static_cast<int>(v[0]);
    g.y = static_cast<int>(v[1]);
  };
  if (name == "click") {
    point(K::kClick);
  } else if (name == "rclick") {
    point(K::kRightClick);
  } else if (name == "dclick") {
    point(K::kDoubleClick);
  } else if (name == "move") {
    point(K::kMove);
  } else if (name == "drag" || name == "pan") {
    if (!ParseCoordinates(value, 4, v)) Fail(ScriptFault::kMalformedGesture, position, token);
    g.kind = name == "drag" ? K::kDrag : K::kPan;
    g.x = static_cast<int>(v[0]);
    g.y = static_cast<int>(v[1]);
    g.x2 = static_cast<int>(v[2]);
    g.y2 = static_cast<int>(v[3]);
  } else if (name == "wheel") {
    const std::size_t at = value.find('@');
    std::int64_t n = 0;
    // The test for a missing '@' must come first, because npos + 1 wraps to 0 and would read the
    // whole value as coordinates. "-3@320,200" gives amount -3 at 320,200; zero notches are
    // refused.
    if (at == std::string_view::npos || !ParseSigned(value.substr(0, at), 100, n) || n == 0 ||
        !ParseCoordinates(value.substr(at + 1), 2, v))
      Fail(ScriptFault::kMalformedGesture, position, token);
    g.kind = K::kWheel;
    g.amount = static_cast<int>(n);
    g.x = static_cast<int>(v[0]);
    g.y = static_cast<int>(v[1]);
  } else {
    // Tokens such as "code:65" have a colon too; returning false hands them back to ParseScript
    // for its other forms.
    return false;
  }
  return true;
}

}  // namespace

// The base class is initialised before the members, so ErrorText reads `token` before it is moved
// from.
ScriptError::ScriptError(ScriptFault fault, std::string token, std::size_t position)
    : std::runtime_error(ErrorText(fault, token, position)),
      fault(fault),
      token(std::move(token)),
      position(position) {}

std::vector<ScriptItem> ParseScript(std::string_view text) {
  std::u32string chars;
  if (!DecodeUtf8(text, chars)) throw ScriptError(ScriptFault::kNotUtf8, {}, 0);
  std::vector<ScriptItem> items;
  // -1 means that no poll count is waiting; 0 is a real count, for a key that is there at the
  // first test.
  std::int64_t pendingPolls = -1;
  auto addKey = [&](std::vector<std::uint8_t> bytes, bool shift) {
    ScriptItem item;
    item.bytes = std::move(bytes);
    item.shift = shift;
    item.polls = pendingPolls;
    pendingPolls = -1;
    items.push_back(std::move(item));
  };
  for (std::size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i];
    if (c == '\n' || c == '\r') continue;
    if (c != '{') {
      auto b = UnicodeToCp437(c);
      if (!b) Fail(ScriptFault::kOutsideCodePage, i);
      addKey({*b}, false);
      continue;
    }
    // This must precede the search for the closing brace: "{{enter}" is the key "{" followed by
    // the plain characters "enter}".
    if (i + 1 < chars.size() && chars[i + 1] == '{') {
      addKey({'{'}, false);
      ++i;
      continue;
    }
    std::size_t close = chars.find(U'}', i + 1);
    if (close == std::u32string::npos) Fail(ScriptFault::kUnclosedBrace, i);
    std::u32string token = chars.substr(i + 1, close - i - 1);
    std::string ascii;
    bool asciiOnly = true;
    for (char32_t t : token) {
      // The mask can turn another character into an ASCII one: U+00E5 becomes "e", so "codå:65"
      // would pass for "code:65". The forms matched on `ascii` therefore also require asciiOnly.
      if (t >= 0x80) asciiOnly = false;
      ascii.push_back(static_cast<char>(t & 0x7F));
    }
    std::vector<std::uint8_t> bytes;
    std::int64_t number = 0;
    Gesture gesture;
    if (asciiOnly && ParseGesture(ascii, i, gesture)) {
      ScriptItem item;
      item.kind = ScriptItem::Kind::kGesture;
      item.gesture = gesture;
      item.polls = pendingPolls;
      pendingPolls = -1;
      items.push_back(std::move(item));
    } else if (token.rfind(U"shift+", 0) == 0) {
      // The key is cut from the undecorated code points, not from `ascii`, so a code page 437
      // character beyond ASCII can be shifted too. Its byte stays as written: {shift+a} gives the
      // byte of "a" with the shift flag set.
      if (!KeyOf(token.substr(6), bytes)) Fail(ScriptFault::kUnknownShiftKey, i);
      addKey(bytes, true);
    } else if (asciiOnly && ascii.rfind("code:", 0) == 0) {
      if (!ParseNumber(ascii.substr(5), 255, number)) Fail(ScriptFault::kCodeOutOfRange, i);
      addKey({static_cast<std::uint8_t>(number)}, false);
    } else if (asciiOnly && ascii.rfind("poll:", 0) == 0) {
      if (!ParseNumber(ascii.substr(5), 2000000000, number)) Fail(ScriptFault::kMalformedPoll, i);
      // A second poll token before the key replaces the first; the counts are not added.
      pendingPolls = number;
    } else if (asciiOnly && ascii.rfind("shot:", 0) == 0) {
      std::string name = ascii.substr(5);
      // The name must be a bare one: no separator of either kind and no leading dot, so it cannot
      // name a path in another folder.
      if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name[0] == '.')
        Fail(ScriptFault::kMalformedShot, i);
      // A shot leaves pendingPolls alone, so in {poll:2}{shot:a}x the count goes to x.
      ScriptItem item;
      item.kind = ScriptItem::Kind::kShot;
      item.shot = name;
      items.push_back(std::move(item));
    } else if (token.size() > 1 && KeyOf(token, bytes)) {
      // The length test makes {a} an unknown token, as a single character needs no braces.
      addKey(bytes, false);
    } else {
      Fail(ScriptFault::kUnknownToken, i, ascii);
    }
    // The loop's own increment then steps past the closing brace.
    i = close;
  }
  if (pendingPolls >= 0) throw ScriptError(ScriptFault::kPollWithoutKey, {}, 0);
  return items;
}

}  // namespace velomi
