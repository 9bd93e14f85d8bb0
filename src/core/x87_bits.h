// The software extended type and the x87 `long double` hold the same bits; these move a value
// between them, to check one against the other (x86 only).
#pragma once

#if defined(__x86_64__) || defined(__i386__)

#include <cstring>

#include "core/soft_ext.h"

namespace velomi {

inline SoftExt FromX87(long double v) {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &v, sizeof v);
  std::uint64_t m = 0;
  std::uint16_t se = 0;
  std::memcpy(&m, bytes, 8);
  std::memcpy(&se, bytes + 8, 2);
  return SoftExt::FromBits(m, se);
}

inline long double ToX87(SoftExt v) {
  unsigned char bytes[sizeof(long double)] = {};
  const std::uint64_t m = v.Significand();
  const std::uint16_t se = v.SignExponent();
  std::memcpy(bytes, &m, 8);
  std::memcpy(bytes + 8, &se, 2);
  long double r = 0;
  std::memcpy(&r, bytes, sizeof r);
  return r;
}

}  // namespace velomi

#endif
