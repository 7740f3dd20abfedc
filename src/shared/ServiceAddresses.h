// Default service addresses and title of scene content: a hilo-server on this machine. The
// desktop client's settings file overrides them.
#pragma once

namespace hilo::defaults {

inline constexpr const char* kProbeAddress = "http://127.0.0.1:8670/probe";
inline constexpr const char* kGeolocationAddress = "http://127.0.0.1:8670/geo";
inline constexpr const char* kTitleId = "HILO";

}  // namespace hilo::defaults
