// A screen controller or any scripted component: the engine calls its hooks in a fixed order
// (docs/architecture.md) and runs its delayed tasks once per frame.
#pragma once

#include <list>
#include <string>
#include <string_view>

#include "engine/FieldTable.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "platform/Lifetime.h"

namespace hilo::engine {

class Engine;
class Runtime;

// What entered a trigger or touched a collider.
struct Contact {
  GameObject* other = nullptr;  // null for an entry injected by a test
  std::string tag;
};

class Behaviour : public Component {
 public:
  virtual const char* typeName() const = 0;

  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void fixedUpdate() {}
  virtual void onTriggerEnter(const Contact&) {}
  virtual void onCollisionEnter(const Contact&) {}
  virtual void onApplicationFocus(bool) {}
  virtual void onApplicationPause(bool) {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

  Scene& scene() const { return object().scene(); }
  Runtime& engine() const;

  // Runs the task at once up to its first wait; later waits are resumed by the engine.
  void startTask(Task task) { startTask({}, std::move(task)); }
  void startTask(std::string name, Task task);
  void stopTask(std::string_view name);
  void stopAllTasks();
  bool taskRunning(std::string_view name) const;

  FieldTable& fields();
  // The handler of this name wired for a button or input field.
  Handler handler(std::string_view name);

  // The token for backend and HTTP calls: answers arriving after this controller is gone are
  // dropped.
  platform::LifetimeToken lifetime() const { return lifetime_.token(); }

  bool awoken() const { return awoken_; }    // awake() has run
  bool started() const { return started_; }  // start() has run

 protected:
  virtual void describe(FieldTable&) {}

 private:
  friend class Engine;
  friend class Scene;
  // Resumes every task whose wait is over. Called by the engine once per frame.
  void runTasks();

  struct NamedTask {
    std::string name;
    Task task;
    bool stopped = false;  // ended or stopped; swept when no task of this owner runs
  };
  void resume(NamedTask& t);
  void sweep();

  std::list<NamedTask> tasks_;
  bool running_ = false;  // inside runTasks: stopping only marks
  bool fieldsDescribed_ = false;
  FieldTable fields_;
  platform::Lifetime lifetime_;
  bool awoken_ = false;
  bool started_ = false;
};

#define HILO_BEHAVIOUR(Name)              \
  const char* typeName() const override { \
    return #Name;                         \
  }

}  // namespace hilo::engine
