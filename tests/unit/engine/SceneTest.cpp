// The scene life cycle: hook order, activity, finding, instantiating and destroying objects.
#include <gtest/gtest.h>

#include <thread>

#include "engine/Engine.h"

namespace hilo::engine {
namespace {

// Small scenes are built from controllers that write each hook call into one shared journal, and
// the tests compare that journal with the expected order. Loading a scene wakes and enables its
// active objects, and a frame then starts, updates and steps them. Destroying an object or
// requesting another scene takes effect when the frame ends, and work posted from another thread
// waits for a frame too.
std::vector<std::string> journal;

class Hooks : public Behaviour {
 public:
  HILO_BEHAVIOUR(Hooks)
  explicit Hooks(std::string n) : name(std::move(n)) {}
  std::string name;
  void note(const char* hook) { journal.push_back(name + "." + hook); }
  void awake() override { note("awake"); }
  void onEnable() override { note("enable"); }
  void start() override { note("start"); }
  void update() override { note("update"); }
  void fixedUpdate() override { note("fixed"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
};

class Other : public Behaviour {
 public:
  HILO_BEHAVIOUR(Other)
};

struct SceneTest : ::testing::Test {
  Engine engine;
  // The journal is a global, so entries from an earlier test would otherwise count in the next
  // one.
  void SetUp() override { journal.clear(); }
  void frame() { engine.frame(1.0 / 60); }
};

TEST_F(SceneTest, HooksRunInDeclarationOrderAndStartBeforeTheFirstUpdate) {
  engine.registerScene("S", [](Scene& s) {
    s.create("a").add<Hooks>("a");
    s.create("b").add<Hooks>("b");
  });
  engine.loadSceneNow("S");
  EXPECT_EQ(journal, (std::vector<std::string>{"a.awake", "a.enable", "b.awake", "b.enable"}));
  journal.clear();
  // The first frame runs both starts before either update, so an update may rely on what another
  // object's start has set up.
  frame();
  EXPECT_EQ(journal, (std::vector<std::string>{"a.start", "b.start", "a.update", "b.update"}));
}

TEST_F(SceneTest, PhysicsStepsAtFiftyHertz) {
  engine.registerScene("S", [](Scene& s) { s.create("a").add<Hooks>("a"); });
  engine.loadSceneNow("S");
  // The first frame stands at time 0, so the 61st is the one that reaches a full second, which
  // holds 50 steps of 0.02 s.
  for (int i = 0; i < 61; ++i) frame();  // one second of 60 Hz frames
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "a.fixed"), 50);
}

TEST_F(SceneTest, DeactivatingAParentDisablesItsChildrenAndInactiveObjectsSleep) {
  GameObject* page = nullptr;
  engine.registerScene("S", [&](Scene& s) {
    page = &s.create("page");
    s.create("child", page).add<Hooks>("c");
    GameObject& hidden = s.create("hidden");
    hidden.add<Hooks>("h");
    // The controller was added while the object was still active, yet its awake does not run:
    // hooks wait until the whole scene is built.
    hidden.setActive(false);
  });
  engine.loadSceneNow("S");
  EXPECT_EQ(journal, (std::vector<std::string>{"c.awake", "c.enable"}));
  journal.clear();
  // The child's own active flag is untouched; its parent's state alone disables it, inside this
  // call.
  page->setActive(false);
  EXPECT_EQ(journal, (std::vector<std::string>{"c.disable"}));
  frame();
  EXPECT_EQ(journal.size(), 1u) << "an inactive controller gets no update";
  page->setActive(true);
  EXPECT_EQ(journal.back(), "c.enable");
  // Finding by name also returns inactive objects, unlike finding by tag.
  auto* hidden = engine.scene()->findByName("hidden");
  hidden->setActive(true);
  EXPECT_EQ(journal.back(), "h.enable");
  EXPECT_EQ(journal[journal.size() - 2], "h.awake") << "awake waits until first active";
}

TEST_F(SceneTest, FindsActiveObjectsByTagAndType) {
  engine.registerScene("S", [](Scene& s) {
    // The inactive object comes first, so a search that ignored activity would return it instead
    // of t2.
    s.create("t1").setTag("T").setActive(false);
    s.create("t2").setTag("T");
    s.create("o").add<Other>();
  });
  engine.loadSceneNow("S");
  Scene& s = *engine.scene();
  ASSERT_NE(s.findWithTag("T"), nullptr);
  EXPECT_EQ(s.findWithTag("T")->name(), "t2");
  EXPECT_EQ(s.findAllWithTag("T").size(), 1u);
  EXPECT_EQ(s.findWithTag("none"), nullptr);
  EXPECT_NE(s.findObjectOfType<Other>(), nullptr);
  EXPECT_EQ(s.findObjectOfType<Hooks>(), nullptr);
}

TEST_F(SceneTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  engine.registerScene("S", [](Scene&) {});
  engine.loadSceneNow("S");
  Scene& s = *engine.scene();
  static const Prefab prefab{"thing", [](GameObject& root) {
                               root.setTag("Thing");
                               root.add<Hooks>("p");
                             }};
  // Unlike objects built with the scene, an instantiated one is awake and enabled before this call
  // returns.
  GameObject& made = s.instantiate(prefab, {}, {});
  EXPECT_EQ(journal, (std::vector<std::string>{"p.awake", "p.enable"}));
  s.destroy(made);
  // The object can still be found and used after destroy, up to the end of the current frame.
  EXPECT_EQ(s.findWithTag("Thing"), &made) << "still there until the frame ends";
  journal.clear();
  frame();
  EXPECT_EQ(s.findWithTag("Thing"), nullptr);
  EXPECT_EQ(journal.back(), "p.destroy");
}

TEST_F(SceneTest, LoadSceneWaitsForTheEndOfTheFrame) {
  engine.registerScene("A", [](Scene& s) { s.create("a").add<Hooks>("a"); });
  engine.registerScene("B", [](Scene&) {});
  engine.loadSceneNow("A");
  // Uses up the start hook, so the journal below holds just the last update and the teardown.
  frame();
  engine.loadScene("B");
  EXPECT_EQ(engine.scene()->name(), "A");
  journal.clear();
  // The old scene still gets its update in this frame before it is disabled and destroyed.
  frame();
  EXPECT_EQ(engine.scene()->name(), "B");
  EXPECT_EQ(journal, (std::vector<std::string>{"a.update", "a.disable", "a.destroy"}));
}

TEST_F(SceneTest, PostedWorkRunsOnTheMainThreadBetweenFrames) {
  engine.registerScene("S", [](Scene&) {});
  engine.loadSceneNow("S");
  int runs = 0;
  std::thread worker([&] { engine.post([&] { ++runs; }); });
  // Joining first makes it certain the work is queued, and reading the counter here cannot race
  // with the worker.
  worker.join();
  EXPECT_EQ(runs, 0);
  frame();
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace hilo::engine
