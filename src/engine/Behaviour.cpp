#include "engine/Behaviour.h"

#include <cassert>

#include "engine/Engine.h"
#include "engine/Scene.h"

namespace hilo::engine {

Runtime& Behaviour::engine() const {
  return scene().engine();
}

void Behaviour::startTask(std::string name, Task task) {
  if (task.done()) return;
  tasks_.push_back({std::move(name), std::move(task), false});
  resume(tasks_.back());
  sweep();
}

void Behaviour::stopTask(std::string_view name) {
  for (auto& t : tasks_)
    if (!t.name.empty() && t.name == name) t.stopped = true;
  sweep();
}

void Behaviour::stopAllTasks() {
  for (auto& t : tasks_) t.stopped = true;
  sweep();
}

bool Behaviour::taskRunning(std::string_view name) const {
  for (auto& t : tasks_)
    if (t.name == name && !t.stopped) return true;
  return false;
}

void Behaviour::sweep() {
  // A task may stop itself or others while it runs; its frame must outlive that resume.
  if (running_) return;
  tasks_.remove_if([](const NamedTask& t) { return t.stopped; });
}

void Behaviour::resume(NamedTask& t) {
  const bool outer = running_;
  running_ = true;
  t.task.wait() = {};
  t.task.handle().resume();
  running_ = outer;
  if (t.task.done()) {
    t.stopped = true;
    return;
  }
  // Waits count from the frame they were entered in.
  Wait& w = t.task.wait();
  const Runtime& e = engine();
  if (w.kind == Wait::Kind::Time) w.resumeAt = e.time() + w.seconds;
  // Entered between frames, the next frame is the one about to run.
  if (w.kind == Wait::Kind::Frame) w.frame = e.inFrame() ? e.frameCount() : e.frameCount() - 1;
}

void Behaviour::runTasks() {
  const Runtime& e = engine();
  // Tasks started during this pass wait for the next frame.
  const size_t count = tasks_.size();
  running_ = true;
  auto it = tasks_.begin();
  for (size_t i = 0; i < count && it != tasks_.end(); ++i, ++it) {
    NamedTask& t = *it;
    if (t.stopped) continue;
    const Wait& w = t.task.wait();
    bool ready = false;
    switch (w.kind) {
      case Wait::Kind::None:
        ready = true;
        break;
      case Wait::Kind::Time:
        ready = e.time() + 1e-6 >= w.resumeAt;
        break;
      case Wait::Kind::Frame:
        ready = e.frameCount() > w.frame;
        break;
      case Wait::Kind::Until:
        ready = !w.ready || w.ready();
        break;
    }
    if (ready) resume(t);
  }
  running_ = false;
  sweep();
}

FieldTable& Behaviour::fields() {
  if (!fieldsDescribed_) {
    fieldsDescribed_ = true;
    describe(fields_);
  }
  return fields_;
}

Handler Behaviour::handler(std::string_view name) {
  const auto* call = fields().findHandler(name);
  assert(call && "wire only handlers the controller lists in describe()");
  return {this, std::string(name), call ? *call : std::function<void()>()};
}

}  // namespace hilo::engine
