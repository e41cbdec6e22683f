// The texts of the symmetry-mode structure files that do not need a run.
#include <gtest/gtest.h>

#include <string>

#include "refinement/export/structure_export.hpp"

namespace ks {
namespace {

TEST(ModeStructures, MomentOperatorOfAnOperatorSymbol) {
  struct Case {
    const char* symbol;
    const char* moment;
  } cases[] = {{"-x+1/2,y,-z", "-u,v,-w"},
               {"x-1/2,y,z", "u,v,w"},
               {"x,y,-z-1/2", "u,v,-w"},
               {"-y+3/4,x+1/4,z", "-v,u,w"},
               {"x-y,x,z+1/6", "u-v,u,w"}};
  for (const Case& c : cases) EXPECT_EQ(Mode_Moment_Operator(c.symbol), c.moment) << c.symbol;
}

}  // namespace
}  // namespace ks
