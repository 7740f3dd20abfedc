// Delayed tasks as C++20 coroutines, resumed by the engine once per frame.
//
//   Task NextThrowWait() {
//     co_await seconds(2.7);
//     PlayButton_Enable_Disable->setActive(true);
//   }
//
// A started task runs at once up to its first wait. Its owner (a Behaviour) keeps the coroutine
// frame and destroys it when the task is stopped or the owner goes away, so a task never outlives
// the controller whose members it touches.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include "engine/Coroutine.h"

namespace hilo::engine {

// What a suspended task waits for; tested by the engine once per frame.
struct Wait {
  enum class Kind { None, Until, Time, Frame } kind = Kind::None;
  double seconds = 0;           // for Time: the span to wait
  double resumeAt = 0;          // for Time: set when the wait starts
  long long frame = 0;          // for Frame: resume in a later frame than this
  std::function<bool()> ready;  // for Until
};

class Task {
 public:
  struct promise_type {
    Wait wait;
    Task get_return_object() {
      return Task{std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() { throw; }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : handle_(h) {}
  Task(Task&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { reset(); }

  bool done() const { return !handle_ || handle_.done(); }
  Handle handle() const { return handle_; }
  Wait& wait() { return handle_.promise().wait; }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

namespace detail {
struct WaitAwaiter {
  Wait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) noexcept { h.promise().wait = std::move(wait); }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Waits this many seconds of game time (whole frames: resumes in the first frame at or past it).
inline detail::WaitAwaiter seconds(double s) {
  Wait w;
  w.kind = Wait::Kind::Time;
  w.seconds = s;
  return {std::move(w)};
}

// Waits until pred() holds; tested once per frame, first in the next frame.
inline detail::WaitAwaiter until(std::function<bool()> pred) {
  Wait w;
  w.kind = Wait::Kind::Until;
  w.ready = std::move(pred);
  return {std::move(w)};
}

// Waits for the next frame.
inline detail::WaitAwaiter nextFrame() {
  Wait w;
  w.kind = Wait::Kind::Frame;
  return {std::move(w)};
}

// The answer of an asynchronous request, filled in by its completion on the main thread.
// `co_await pending` suspends until it is done.
template <class T>
class Pending {
 public:
  Pending() : state_(std::make_shared<State>()) {}
  void complete(T value) {
    state_->value = std::move(value);
    state_->done = true;
  }
  bool done() const { return state_->done; }
  const T& value() const { return state_->value; }

  bool await_ready() const noexcept { return state_->done; }
  void await_suspend(Task::Handle h) const {
    auto s = state_;
    h.promise().wait.kind = Wait::Kind::Until;
    h.promise().wait.ready = [s] { return s->done; };
  }
  const T& await_resume() const { return state_->value; }

 private:
  struct State {
    bool done = false;
    T value{};
  };
  std::shared_ptr<State> state_;
};

}  // namespace hilo::engine
