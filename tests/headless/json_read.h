// Test support: a small strict JSON reader for the state dump.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velomi::test {

// Parses a JSON text by recursive descent into a tree of values that tests can look up by name or
// index. ParseJson puts a JsonReader over the text, Document reads one value and refuses anything
// but blanks after it, and Value calls itself for items and members. The reading methods share the
// index i_, which only moves forward, and a failed parse throws std::runtime_error giving that
// index. In the result, kind tells which of the other fields hold something, and the lookup
// operators throw when the kind is wrong or the entry is absent.
struct Json {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  // Tells apart spellings that become the same double, such as 1 and 1.0.
  std::string numberText;  // the number as written
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> members;
  // The map iterates in sorted order, so the written order is kept here; Value refuses duplicates,
  // so no name appears twice.
  std::vector<std::string> order;  // member names as written

  const Json& operator[](const std::string& key) const {
    auto it = members.find(key);
    if (kind != Kind::kObject || it == members.end()) throw std::runtime_error("no member " + key);
    return it->second;
  }
  const Json& operator[](std::size_t i) const {
    if (kind != Kind::kArray || i >= items.size()) throw std::runtime_error("no item " + std::to_string(i));
    return items[i];
  }
  // Works on a value of another kind too: its members are empty, so the answer is false and not an
  // exception.
  bool Has(const std::string& key) const { return members.count(key) != 0; }
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : t_(text) {}
  Json Document() {
    Json v = Value();
    Blank();
    if (i_ != t_.size()) Fail("text after the value");
    return v;
  }

 private:
  [[noreturn]] void Fail(const std::string& why) {
    throw std::runtime_error("JSON: " + why + " at " + std::to_string(i_));
  }
  void Blank() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\r' || t_[i_] == '\t')) ++i_;
  }
  bool Take(char c) {
    Blank();
    if (i_ < t_.size() && t_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Take(c)) Fail(std::string("expected ") + c);
  }
  bool Word(std::string_view w) {
    // substr shortens itself at the end of the text, so a cut "tru" simply does not match.
    if (t_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  std::string String() {
    Expect('"');
    std::string s;
    while (i_ < t_.size() && t_[i_] != '"') {
      char c = t_[i_++];
      // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and
      // would be refused here.
      if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
      if (c != '\\') {
        s += c;
        continue;
      }
      if (i_ >= t_.size()) Fail("cut escape");
      c = t_[i_++];
      switch (c) {
        case '"': s += '"'; break;
        case '\\': s += '\\'; break;
        case '/': s += '/'; break;
        case 'n': s += '\n'; break;
        case 't': s += '\t'; break;
        case 'r': s += '\r'; break;
        case 'b': s += '\b'; break;
        case 'f': s += '\f'; break;
        case 'u': {
          if (i_ + 4 > t_.size()) Fail("cut \\u escape");
          const long code = std::strtol(std::string(t_.substr(i_, 4)).c_str(), nullptr, 16);
          i_ += 4;
          if (code >= 0x80) Fail("only ASCII \\u escapes are read here");
          s += static_cast<char>(code);
          break;
        }
        default: Fail("bad escape");
      }
    }
    // The loop also stops at the end of the text, and then this call reports the unclosed string.
    Expect('"');
    return s;
  }
  Json Value() {
    Blank();
    if (i_ >= t_.size()) Fail("value expected");
    Json v;
    const char c = t_[i_];
    if (c == '{') {
      ++i_;
      v.kind = Json::Kind::kObject;
      // The loop below needs at least one member, so {} returns here; after a comma another name
      // is required, so {"a":1,} fails.
      if (Take('}')) return v;
      do {
        Blank();
        std::string key = String();
        Expect(':');
        if (v.members.count(key)) Fail("member " + key + " twice");
        v.order.push_back(key);
        v.members[key] = Value();
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      ++i_;
      v.kind = Json::Kind::kArray;
      if (Take(']')) return v;
      do v.items.push_back(Value());
      while (Take(','));
      Expect(']');
    } else if (c == '"') {
      v.kind = Json::Kind::kString;
      v.text = String();
    } else if (Word("null")) {
    } else if (Word("true")) {
      v.kind = Json::Kind::kBool;
      v.boolean = true;
    } else if (Word("false")) {
      v.kind = Json::Kind::kBool;
    } else {
      const std::size_t from = i_;
      if (i_ < t_.size() && t_[i_] == '-') ++i_;
      while (i_ < t_.size() && std::string_view("0123456789.eE+-").find(t_[i_]) != std::string_view::npos) ++i_;
      if (i_ == from) Fail("unexpected character");
      v.kind = Json::Kind::kNumber;
      v.numberText = std::string(t_.substr(from, i_ - from));
      char* end = nullptr;
      v.number = std::strtod(v.numberText.c_str(), &end);
      // The characters were collected without regard to their order; "1-2" is caught here because
      // strtod stops at the minus.
      if (*end != '\0') Fail("bad number " + v.numberText);
    }
    return v;
  }

  // A view, not a copy: the text must outlive the reader, while the returned Json owns its
  // strings.
  std::string_view t_;
  std::size_t i_ = 0;
};

inline Json ParseJson(std::string_view text) { return JsonReader(text).Document(); }

}  // namespace velomi::test
