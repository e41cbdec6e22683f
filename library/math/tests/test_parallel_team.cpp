// The team of a parallel region from its work: none below two thread shares, one thread
// per share above, never more than the threads on offer.
#include <gtest/gtest.h>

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

}  // namespace
