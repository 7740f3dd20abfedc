// A controller referred to by the interface it stands for: code calls the interface, the field
// table shows the controller's object. Assigning an interface that no controller implements
// leaves it empty.
#pragma once

#include "engine/Behaviour.h"

namespace hilo::engine {

template <class I>
class Ref {
 public:
  Ref() = default;
  Ref& operator=(I* target) {
    target_ = target;
    behaviour_ = dynamic_cast<Behaviour*>(target);
    if (!behaviour_) target_ = nullptr;
    return *this;
  }
  I* get() const { return target_; }
  I* operator->() const { return target_; }
  explicit operator bool() const { return target_ != nullptr; }
  Behaviour* behaviour() const { return behaviour_; }

 private:
  I* target_ = nullptr;
  Behaviour* behaviour_ = nullptr;
};

}  // namespace hilo::engine
