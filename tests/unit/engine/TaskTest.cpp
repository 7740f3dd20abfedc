// Delayed tasks: when they run, how they stop, and that they end with their owner.
#include <gtest/gtest.h>

#include "engine/Engine.h"

namespace hilo::engine {
namespace {

// A probe controller runs coroutine tasks that wait for seconds, a condition, the next frame or an
// outside answer, and logs the frame number at which each resumes. A started task runs at once to
// its first wait, and the engine resumes it during later frames. The tests advance a fixed number
// of frames and compare the log, also after a task is stopped by name, by itself, by deactivating
// its owner or by a scene change.
class Probe : public Behaviour {
 public:
  HILO_BEHAVIOUR(Probe)
  std::vector<std::string> log;
  bool flag = false;

  // The tag is taken by value so that the coroutine keeps its own copy; a reference could dangle
  // once the task is suspended.
  Task waitSeconds(double s, std::string tag) {
    log.push_back(tag + ":begin@" + std::to_string(engine().frameCount()));
    co_await seconds(s);
    log.push_back(tag + ":end@" + std::to_string(engine().frameCount()));
  }
  Task waitFlag() {
    co_await until([this] { return flag; });
    log.push_back("flag@" + std::to_string(engine().frameCount()));
  }
  Task twoFrames() {
    co_await nextFrame();
    log.push_back("f1@" + std::to_string(engine().frameCount()));
    co_await nextFrame();
    log.push_back("f2@" + std::to_string(engine().frameCount()));
  }
  Task stopsItself() {
    co_await nextFrame();
    stopTask("self");
    log.push_back("after-stop");  // the frame lives until this resume returns
    co_await nextFrame();
    log.push_back("never");
  }
  // The parameter is a copy that shares its state with the caller's object, so completing the
  // original resumes this task.
  Task pendingAnswer(Pending<int> p) {
    const int v = co_await p;
    log.push_back("answer=" + std::to_string(v));
  }
};

struct TaskTest : ::testing::Test {
  Engine engine;
  Probe* probe = nullptr;
  void SetUp() override {
    engine.registerScene("S", [this](Scene& s) { probe = &s.create("probe").add<Probe>(); });
    engine.loadSceneNow("S");
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(1.0 / 60);
  }
};

TEST_F(TaskTest, RunsAtOnceToItsFirstWaitThenResumesInTheFrameAtOrPastTheTime) {
  probe->startTask(probe->waitSeconds(0.1, "a"));
  ASSERT_EQ(probe->log.size(), 1u);
  EXPECT_EQ(probe->log[0], "a:begin@0");
  frames(6);  // times 0 .. 5/60: 0.1 s is frame 6
  EXPECT_EQ(probe->log.size(), 1u);
  frames(1);
  EXPECT_EQ(probe->log.back(), "a:end@6");
}

TEST_F(TaskTest, TwoPointSevenSecondsIsExactly162Frames) {
  probe->startTask(probe->waitSeconds(2.7, "t"));
  // 2.7 s times 60 is 162. Frames 0 to 161 must not end the wait, and frame 162 must, so rounding
  // in the summed time may not shift it either way.
  frames(162);
  EXPECT_EQ(probe->log.size(), 1u);
  frames(1);
  EXPECT_EQ(probe->log.back(), "t:end@162");
}

TEST_F(TaskTest, UntilIsTestedOncePerFrame) {
  probe->startTask(probe->waitFlag());
  // Frames 0 to 2 test the condition in vain; the flag set afterwards is seen in frame 3.
  frames(3);
  EXPECT_EQ(probe->log.size(), 0u);
  probe->flag = true;
  frames(1);
  EXPECT_EQ(probe->log.back(), "flag@3");
}

TEST_F(TaskTest, NextFrameWaitsExactlyOneFrame) {
  probe->startTask(probe->twoFrames());
  frames(3);
  // The task starts before frame 0 and so resumes in it. The second wait must not be satisfied in
  // that same frame, hence f2 in frame 1.
  EXPECT_EQ(probe->log, (std::vector<std::string>{"f1@0", "f2@1"}));
}

TEST_F(TaskTest, StoppingByNameEndsOnlyThoseTasks) {
  probe->startTask("A", probe->waitSeconds(0.05, "a"));
  probe->startTask("B", probe->waitSeconds(0.05, "b"));
  EXPECT_TRUE(probe->taskRunning("A"));
  probe->stopTask("A");
  EXPECT_FALSE(probe->taskRunning("A"));
  frames(10);
  // Both tasks wrote their begin line when started. At 60 frames a second, 0.05 s is three frames,
  // so b ends in frame 3 and a has no end line.
  EXPECT_EQ(probe->log, (std::vector<std::string>{"a:begin@0", "b:begin@0", "b:end@3"}));
}

TEST_F(TaskTest, ATaskMayStopItselfWhileItRuns) {
  probe->startTask("self", probe->stopsItself());
  // The first frame resumes the task, which stops itself and still logs one line; the remaining
  // frames show that it does not resume again.
  frames(4);
  EXPECT_EQ(probe->log, (std::vector<std::string>{"after-stop"}));
  EXPECT_FALSE(probe->taskRunning("self"));
}

TEST_F(TaskTest, AwaitsAPendingAnswer) {
  Pending<int> answer;
  probe->startTask(probe->pendingAnswer(answer));
  frames(2);
  EXPECT_TRUE(probe->log.empty());
  answer.complete(42);
  frames(1);
  EXPECT_EQ(probe->log.back(), "answer=42");
}

TEST_F(TaskTest, TasksEndWithTheirScene) {
  probe->startTask(probe->waitSeconds(1, "x"));
  engine.registerScene("T", [](Scene&) {});
  engine.loadScene("T");
  // From here the probe pointer dangles, so the test checks the scene and leaves the log alone.
  frames(1);  // the switch happens after this frame; the old probe and its task are gone
  // Two seconds, well past the one-second wait: a surviving task would write into the destroyed
  // probe's log.
  frames(120);
  EXPECT_EQ(engine.scene()->name(), "T");
}

TEST_F(TaskTest, DeactivatingTheOwnerStopsItsTasks) {
  probe->startTask(probe->waitSeconds(0.05, "x"));
  probe->object().setActive(false);
  frames(10);
  // Just the begin line is there; without the deactivation the end line would have come in frame
  // 3.
  EXPECT_EQ(probe->log.size(), 1u);
}

}  // namespace
}  // namespace hilo::engine
