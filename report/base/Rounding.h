#pragma once

#include <cmath>

namespace tolvaren {

// Round to the nearest integer, halves to the even neighbour (the report engine's rounding).
inline int RoundHalfEven(double value) {
  const double down = std::floor(value);
  const double diff = value - down;
  double result = down;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(down, 2.0) != 0.0)) result = down + 1.0;
  return static_cast<int>(result);
}

// A sheet size in twips as 0.1 mm: Round(twips x 254 / 1440), halves to even, computed exactly.
inline int TwipsTo01mm(int twips) {
  const long long scaled = static_cast<long long>(twips) * 254;
  long long quotient = scaled / 1440;
  long long remainder = scaled % 1440;
  if (remainder < 0) {
    remainder += 1440;
    --quotient;
  }
  if (remainder * 2 > 1440 || (remainder * 2 == 1440 && quotient % 2 != 0)) ++quotient;
  return static_cast<int>(quotient);
}

}  // namespace tolvaren
