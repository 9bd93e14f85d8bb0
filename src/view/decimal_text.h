// Inside the view room: decimal text in the form the view files write.
#pragma once

#include <string>

namespace velomi::view {

// "%e" text ("-2.500e+00") as ShortestDecimal writes numbers: trailing zeros dropped, positional
// for decimal exponents from -7 to 20, else "1.25e-300".
std::string TidyDecimal(const std::string& scientific);

}  // namespace velomi::view
