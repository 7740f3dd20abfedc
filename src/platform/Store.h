// The persistent key-value store of integers, floats and texts. A key holds one kind of value;
// reading it as another kind gives the default.
#pragma once

#include <string>
#include <string_view>

namespace hilo::platform {

class Store {
 public:
  virtual ~Store() = default;
  virtual int getInt(std::string_view key, int fallback = 0) const = 0;
  virtual float getFloat(std::string_view key, float fallback = 0) const = 0;
  virtual std::string getText(std::string_view key, std::string_view fallback = {}) const = 0;
  virtual bool has(std::string_view key) const = 0;
  // A write that changes the value is durable when it returns; one that changes nothing is free.
  virtual void setInt(std::string_view key, int value) = 0;
  virtual void setFloat(std::string_view key, float value) = 0;
  virtual void setText(std::string_view key, std::string_view value) = 0;
  virtual void remove(std::string_view key) = 0;
};

}  // namespace hilo::platform
