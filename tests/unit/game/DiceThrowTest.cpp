// The real die under real physics: every throw reads the face that lies up.
#include <gtest/gtest.h>

#include "sim/ThrowStats.h"

namespace hilo::sim {
namespace {

TEST(DiceThrow, SixThousandThrowsEachReadTheFaceThatLiesUp) {
  const ThrowStats s = throwDice(2026, 6000);
  EXPECT_EQ(s.throws, 6000);
  EXPECT_EQ(s.faces[0], 0) << "throws in which no marker entered the trigger";
  EXPECT_EQ(s.mismatched, 0) << "throws whose reading is not the face lying up";
  EXPECT_EQ(s.unsettled, 0) << "throws still moving when judged";
  for (int f = 1; f <= 6; ++f) EXPECT_GT(s.faces[static_cast<size_t>(f)], 0) << "face " << f;
  // 20.5 is chi-square's 0.1 % tail for five degrees of freedom: a biased die fails it.
  EXPECT_LT(s.chiSquare(), 20.5);
}

TEST(DiceThrow, ASeedGivesTheSameThrows) {
  const ThrowStats a = throwDice(99, 40);
  const ThrowStats b = throwDice(99, 40);
  EXPECT_EQ(a.faces, b.faces);
  const ThrowStats c = throwDice(100, 40);
  EXPECT_NE(a.faces, c.faces) << "another seed, other throws";
}

TEST(DiceThrow, FaceUpFollowsTheFaceMap) {
  // Identity: the marker on +y (DiceSide2) is up, which reads as 1.
  EXPECT_EQ(faceUp(0, 0, 0, 1), 1);
  // Half a turn about x puts -y (DiceSide4, face 6) on top.
  EXPECT_EQ(faceUp(1, 0, 0, 0), 6);
}

}  // namespace
}  // namespace hilo::sim
