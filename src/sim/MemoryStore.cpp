/*
 * Typed reads and writes over one map of variants: the getters go through find, the setters of the
 * header through write. A value is read back only as the type it was stored with, so a key set as
 * an int gives getFloat its fallback.
 */
#include "sim/MemoryStore.h"

namespace hilo::sim {

const MemoryStore::Value* MemoryStore::find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

int MemoryStore::getInt(std::string_view key, int fallback) const {
  const Value* v = find(key);
  return v && std::holds_alternative<int>(*v) ? std::get<int>(*v) : fallback;
}

float MemoryStore::getFloat(std::string_view key, float fallback) const {
  const Value* v = find(key);
  return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : fallback;
}

std::string MemoryStore::getText(std::string_view key, std::string_view fallback) const {
  const Value* v = find(key);
  return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v)
                                                      : std::string(fallback);
}

void MemoryStore::write(std::string_view key, Value value) {
  // The game saves every frame; an unchanged value costs a lookup and nothing more.
  auto it = values_.find(key);
  // The key is copied into a string only for a new entry. A differing value replaces the old one
  // together with its type: setText over an int leaves no int behind.
  if (it == values_.end())
    values_.emplace(std::string(key), std::move(value));
  else if (!(it->second == value))
    it->second = std::move(value);
}

bool MemoryStore::has(std::string_view key) const {
  return find(key) != nullptr;
}

void MemoryStore::remove(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

}  // namespace hilo::sim
