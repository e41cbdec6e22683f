// The team of a parallel region from its work: none below two thread shares, one thread
// per share above, never more than the threads on offer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "library/math/parallel_team.hpp"

namespace {

using orvl::Team_For_Work;
using orvl::Thread_Share_Ns;

TEST(ParallelTeam, ShortWorkStaysOnTheCallingThread) {
  EXPECT_EQ(Team_For_Work(0.0, 15), 1);
  EXPECT_EQ(Team_For_Work(1.99 * Thread_Share_Ns, 15), 1);
  EXPECT_EQ(Team_For_Work(-1.0, 15), 1);
  EXPECT_EQ(Team_For_Work(std::nan(""), 15), 1);
}

TEST(ParallelTeam, OneThreadPerShareUpToTheThreadsOnOffer) {
  EXPECT_EQ(Team_For_Work(2.0 * Thread_Share_Ns, 15), 2);
  EXPECT_EQ(Team_For_Work(7.5 * Thread_Share_Ns, 15), 7);
  EXPECT_EQ(Team_For_Work(15.0 * Thread_Share_Ns, 15), 15);
  EXPECT_EQ(Team_For_Work(1.0e6 * Thread_Share_Ns, 15), 15);
  EXPECT_EQ(Team_For_Work(1.0e6 * Thread_Share_Ns, 4), 4);
  EXPECT_EQ(Team_For_Work(1.0e6 * Thread_Share_Ns, 1), 1);
  EXPECT_EQ(Team_For_Work(1.0e6 * Thread_Share_Ns, 0), 1);
  EXPECT_EQ(Team_For_Work(INFINITY, 8), 8);
}

TEST(ParallelTeam, AShareOfItsOwn) {
  EXPECT_EQ(Team_For_Work(100.0, 15, 10.0), 10);
  EXPECT_EQ(Team_For_Work(19.0, 15, 10.0), 1);
  EXPECT_EQ(Team_For_Work(1.0e9, 15, 0.0), 1);
}

// A large region goes on several threads only where Team_For_Work would; then on one per
// Added_Thread_Ns of its work.
TEST(ParallelTeam, LargeWorkTakesAThreadPerAddedShare) {
  using orvl::Added_Thread_Ns;
  using orvl::Team_For_Large_Work;
  EXPECT_EQ(Team_For_Large_Work(1.99 * Thread_Share_Ns, 15), 1);
  EXPECT_EQ(Team_For_Large_Work(std::nan(""), 15), 1);
  EXPECT_EQ(Team_For_Large_Work(2.0 * Thread_Share_Ns, 15), std::min(15, static_cast<int>(2.0 * Thread_Share_Ns / Added_Thread_Ns)));
  EXPECT_EQ(Team_For_Large_Work(7.5 * Added_Thread_Ns + 2.0 * Thread_Share_Ns, 64),
            static_cast<int>(7.5 + 2.0 * Thread_Share_Ns / Added_Thread_Ns));
  EXPECT_EQ(Team_For_Large_Work(1.0e6 * Thread_Share_Ns, 15), 15);
  EXPECT_EQ(Team_For_Large_Work(1.0e6 * Thread_Share_Ns, 1), 1);
  // A share of its own: the threshold of that share, then one per the smaller of the two.
  EXPECT_EQ(Team_For_Large_Work(19.0, 15, 10.0), 1);
  EXPECT_EQ(Team_For_Large_Work(100.0, 15, 10.0), 10);
  EXPECT_EQ(Team_For_Large_Work(3.0 * Added_Thread_Ns, 15, 1.0e12), 1);
}

// A short loop goes on several threads from a floor of its own, far below two shares, then
// on one per thread share of its own; never more than the threads on offer.
TEST(ParallelTeam, ShortLoopsTakeThreadsFromAFloorOfTheirOwn) {
  using orvl::Short_Loop_Floor_Ns;
  using orvl::Short_Loop_Thread_Ns;
  using orvl::Team_For_Short_Loop;
  static_assert(2.0 * Short_Loop_Thread_Ns <= Short_Loop_Floor_Ns && Short_Loop_Floor_Ns < orvl::Thread_Share_Ns);
  EXPECT_EQ(Team_For_Short_Loop(0.99 * Short_Loop_Floor_Ns, 15), 1);
  EXPECT_EQ(Team_For_Short_Loop(std::nan(""), 15), 1);
  EXPECT_EQ(Team_For_Short_Loop(Short_Loop_Floor_Ns, 15),
            std::min(15, static_cast<int>(Short_Loop_Floor_Ns / Short_Loop_Thread_Ns)));
  EXPECT_EQ(Team_For_Short_Loop(2.0 * Short_Loop_Floor_Ns, 64, Short_Loop_Floor_Ns), 2);
  EXPECT_EQ(Team_For_Short_Loop(1.0e3 * Short_Loop_Floor_Ns, 15), 15);
  EXPECT_EQ(Team_For_Short_Loop(1.0e3 * Short_Loop_Floor_Ns, 1), 1);
  // A loop whose threads each have more than its work costs stays on one.
  EXPECT_EQ(Team_For_Short_Loop(3.0 * Short_Loop_Floor_Ns, 15, 2.0 * Short_Loop_Floor_Ns), 1);
}

}  // namespace
