// Bullet through the scene: triggers report each entry once, contacts reach both sides, the spin
// cap holds, and a seed gives the same run twice.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Physics.h"

namespace hilo::engine {
namespace {

// Box overlap is checked first as plain geometry, then Bullet is driven through real scenes. A
// small world holds a floor with a solid box and a trigger zone above it, and a prefab box
// carrying a marker trigger is dropped on it. Recorders on the floor and the box collect the tags
// that the trigger and contact hooks report, and the tests read those lists or the rigid body
// after a number of frames.
TEST(Overlap, OrientedBoxes) {
  const Quat none{};
  const Quat turned = Quat::euler(0, 45, 0);
  // The third value of a box is its half extents, so two unit boxes meet at distance 1 + 1 = 2:
  // 1.9 overlaps, 2.1 does not. The turned box meets the other at 1.414 + 1 = 2.414, and the thin
  // slab meets the small cube at 0.03 + 0.02 = 0.05.
  struct Row {
    WorldBox a, b;
    bool overlap;
  } rows[] = {
      {{{0, 0, 0}, none, {1, 1, 1}}, {{1.9f, 0, 0}, none, {1, 1, 1}}, true},
      {{{0, 0, 0}, none, {1, 1, 1}}, {{2.1f, 0, 0}, none, {1, 1, 1}}, false},
      // A box turned 45 degrees reaches sqrt(2) along x.
      {{{0, 0, 0}, turned, {1, 1, 1}}, {{2.3f, 0, 0}, none, {1, 1, 1}}, true},
      {{{0, 0, 0}, turned, {1, 1, 1}}, {{2.5f, 0, 0}, none, {1, 1, 1}}, false},
      {{{0, 0, 0}, none, {10, 0.03f, 10}}, {{3, 0.04f, -2}, none, {0.02f, 0.02f, 0.02f}}, true},
      {{{0, 0, 0}, none, {10, 0.03f, 10}}, {{3, 0.06f, -2}, none, {0.02f, 0.02f, 0.02f}}, false},
  };
  // Tested both ways round, since the answer must not depend on the order of the arguments.
  for (const auto& r : rows) {
    EXPECT_EQ(overlaps(r.a, r.b), r.overlap);
    EXPECT_EQ(overlaps(r.b, r.a), r.overlap);
  }
}

class Recorder : public Behaviour {
 public:
  HILO_BEHAVIOUR(Recorder)
  std::vector<std::string> triggers, contacts;
  // The tag is that of the other collider, so the floor's list names what touched the floor.
  void onTriggerEnter(const Contact& c) override { triggers.push_back(c.tag); }
  void onCollisionEnter(const Contact& c) override { contacts.push_back(c.tag); }
};

struct World {
  Engine engine;
  Recorder* floor = nullptr;
  Recorder* ball = nullptr;
  // The build function runs at each drop and captures this world, so ball points at the recorder
  // of the box dropped last.
  const Prefab prefab{"box", [this](GameObject& root) {
                        root.setTag("Box");
                        auto& rb = root.add<RigidBody>();
                        rb.maxAngularVelocity = 40;
                        root.add<BoxCollider>();
                        auto& marker = root.scene().create("m", &root);
                        marker.setTag("Marker");
                        marker.localPose.position = {0, 0.5f, 0};
                        auto& c = marker.add<BoxCollider>();
                        c.isTrigger = true;
                        c.halfExtents = {0.05f, 0.05f, 0.05f};
                        ball = &root.add<Recorder>();
                      }};
  World() {
    engine.setGravity({0, -30, 0});
    engine.registerScene("S", [this](Scene& s) {
      auto& f = s.create("floor");
      f.setTag("Floor");
      auto& solid = f.add<BoxCollider>();
      // Half extents again: the floor's top lies at y = 1.
      solid.halfExtents = {10, 1, 10};
      auto& zone = f.add<BoxCollider>();
      zone.isTrigger = true;
      // The zone spans y = 2.5 to 3.5, clear of the floor, so a box dropped from 8 passes through
      // it before landing.
      zone.center = {0, 3, 0};
      zone.halfExtents = {10, 0.5f, 10};
      floor = &f.add<Recorder>();
    });
    engine.loadSceneNow("S");
  }
  RigidBody& drop(Vec3 at) { return *engine.scene()->instantiate(prefab, at, {}).get<RigidBody>(); }
  void run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) engine.frame(1.0 / 60);
  }
};

TEST(Physics, AFallingBoxEntersTheTriggerOnceAndTouchesTheFloor) {
  World w;
  w.drop({0, 8, 0});
  // Falling 7 units at 30 units per second squared takes about 0.68 s, so two seconds cover the
  // landing.
  w.run(2);
  // The solid box and its marker each enter once on the way down.
  EXPECT_EQ(std::count(w.floor->triggers.begin(), w.floor->triggers.end(), "Marker"), 1);
  EXPECT_EQ(std::count(w.floor->triggers.begin(), w.floor->triggers.end(), "Box"), 1);
  ASSERT_FALSE(w.floor->contacts.empty());
  EXPECT_EQ(w.floor->contacts.front(), "Box");
  EXPECT_EQ(w.ball->contacts.front(), "Floor");
}

TEST(Physics, TriggerReportsCanBeTakenOver) {
  World w;
  // Set before the first frame, so neither the box nor its marker reports an entry.
  w.drop({0, 8, 0}).reportTriggers = false;
  w.run(2);
  EXPECT_TRUE(w.floor->triggers.empty());
}

TEST(Physics, SpinIsCapped) {
  World w;
  RigidBody& rb = w.drop({0, 20, 0});
  // This spin has a length of about 201, far above the prefab's cap of 40.
  rb.setAngularVelocity({100, -150, 90});
  // Six frames from height 20 are too short to reach the floor, so no contact slows the spin and
  // it must sit at the cap.
  w.run(0.1);
  EXPECT_LE(rb.angularVelocity().length(), 40.001f);
  EXPECT_GT(rb.angularVelocity().length(), 39.0f);
}

TEST(Physics, SameInputsGiveTheSameRun) {
  // Each call builds a fresh world, so nothing carries over, and the positions are compared
  // exactly, without a tolerance.
  auto finalPose = [] {
    World w;
    RigidBody& rb = w.drop({0.3f, 8, -0.2f});
    rb.setRotation(Quat::euler(33, -71, 12));
    rb.setAngularVelocity({9, -4, 13});
    w.run(3);
    return rb.position();
  };
  const Vec3 a = finalPose();
  const Vec3 b = finalPose();
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.z, b.z);
}

}  // namespace
}  // namespace hilo::engine
