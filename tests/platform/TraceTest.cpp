/*
 * Checks that a TraceCapture collects the lines given to Trace while it lives, from other threads
 * too, and that an inner capture takes lines away from the outer one until it ends.
 */
#include "platform/Trace.h"

#include <gtest/gtest.h>

#include <thread>

namespace fenk {
namespace {

TEST(TraceTest, CaptureCollectsLinesFromEveryThreadAndThenLetsGo) {
  {
    TraceCapture capture;
    Trace("CFenkDoc::SelectFolder | m_vectFileDesc.clear\n");
    // Joining before Lines() is read makes the worker's line certain to be there, and second.
    std::thread([] { Trace("worker | line\n"); }).join();
    EXPECT_EQ(capture.Lines(),
              (std::vector<std::string>{"CFenkDoc::SelectFolder | m_vectFileDesc.clear\n",
                                        "worker | line\n"}));
  }
  TraceCapture later;
  EXPECT_TRUE(later.Lines().empty());
}

TEST(TraceTest, NestedCapturesRestoreTheOuterOne) {
  TraceCapture outer;
  {
    TraceCapture inner;
    Trace("inner\n");
    EXPECT_EQ(inner.Lines().size(), 1u);
  }
  Trace("outer\n");
  EXPECT_EQ(outer.Lines(), std::vector<std::string>{"outer\n"});
}

}  // namespace
}  // namespace fenk
