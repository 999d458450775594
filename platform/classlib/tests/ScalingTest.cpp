// Scaling arithmetic: font heights are negative pixel counts, and a scaled
// distance rounds to the nearest pixel, halves away from zero.
#include <gtest/gtest.h>

#include "platform/classlib/Graphics.h"

TEST(MulDiv, RoundsToTheNearestWholeNumberOnEitherSide) {
  struct Case {
    int n, m, d, expected;
  };
  const Case cases[] = {
      {225, 96, 96, 225},                   // the designed resolution leaves a place alone
      {225, 19, 13, 329},                   // 328.85
      {-11, 144, 96, -17},                  // a font height: -16.5 rounds away from zero
      {11, 144, 96, 17},   {33, 3, 2, 50},  // 49.5
      {7, 1, -2, -4},                       // a negative divisor: -3.5
      {0, 19, 13, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv(c.n, c.m, c.d), c.expected) << c.n << " * " << c.m << " / " << c.d;
  }
  // The product is formed without overflowing: 2e9 * 3 / 4.
  EXPECT_EQ(MulDiv(2000000000, 3, 4), 1500000000);
  // A zero divisor leaves the number as it was rather than dividing by zero.
  EXPECT_EQ(MulDiv(42, 5, 0), 42);
}
