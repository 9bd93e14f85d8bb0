// An MPFR number that frees itself, for the deep room's arbitrary-precision work.
#pragma once

#include <mpfr.h>

#include <algorithm>

namespace velomi::deep {

class Mp {
 public:
  explicit Mp(long precision) { mpfr_init2(v_, std::max<long>(precision, MPFR_PREC_MIN)); }
  ~Mp() { mpfr_clear(v_); }
  Mp(const Mp&) = delete;
  Mp& operator=(const Mp&) = delete;
  mpfr_ptr operator*() { return v_; }
  mpfr_srcptr operator*() const { return v_; }

 private:
  mpfr_t v_;
};

}  // namespace velomi::deep
