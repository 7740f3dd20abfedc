// The do-nothing services the engine stands in for those a host did not set. They store, show
// and send nothing. The backend answers every call with a failure (between frames, as a real one
// does) after a logged error, so no page waits for it forever; the HTTP client logs that nothing
// was sent and never answers (a probe without a client neither passes nor fails).
#pragma once

#include <memory>

#include "platform/Services.h"

namespace hilo::engine {

class Engine;

class NullServices {
 public:
  explicit NullServices(Engine& engine);
  ~NullServices();
  NullServices(const NullServices&) = delete;
  NullServices& operator=(const NullServices&) = delete;

  // `wired`'s services, a do-nothing one for each null slot.
  platform::ServiceRefs over(const platform::Services& wired) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hilo::engine
