// The persistent store kept in memory, with the same typing rules as the SQLite one.
#pragma once

#include <map>
#include <string>
#include <variant>

#include "platform/Store.h"

namespace hilo::sim {

class MemoryStore : public platform::Store {
 public:
  using Value = std::variant<int, float, std::string>;

  int getInt(std::string_view key, int fallback) const override;
  float getFloat(std::string_view key, float fallback) const override;
  std::string getText(std::string_view key, std::string_view fallback) const override;
  bool has(std::string_view key) const override;
  void setInt(std::string_view key, int value) override { write(key, value); }
  void setFloat(std::string_view key, float value) override { write(key, value); }
  void setText(std::string_view key, std::string_view value) override {
    // Copies the text, so the caller's view need not outlive the call.
    write(key, std::string(value));
  }
  void remove(std::string_view key) override;

  // Null when the key is absent. The pointer aims into the map: writes to other keys leave it
  // valid, removing its own key does not.
  const Value* find(std::string_view key) const;

 private:
  void write(std::string_view key, Value value);

  // The transparent comparator lets find take a string_view without building a string.
  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace hilo::sim
