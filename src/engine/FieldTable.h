// Each controller lists its fields and handlers by name: scene content and the settings file set
// configured values through it, and tools read state through it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Widgets.h"

namespace hilo::engine {

class Behaviour;
template <class I>
class Ref;  // engine/Ref.h

struct Prefab;

struct FieldEntry {
  enum class Kind { Int, Float, Bool, Text, Reference };
  std::string name;
  Kind kind = Kind::Int;
  std::function<std::string()> get;           // the value as text ("true"/"false" for bools)
  std::function<bool(std::string_view)> set;  // false when the text does not fit the type
  std::function<GameObject*()> object;        // for references: the object referred to
  std::function<Behaviour*()> behaviour;      // for controller references
};

class FieldTable {
 public:
  void add(std::string name, int& v);
  void add(std::string name, std::uint8_t& v);  // a wrapping 8-bit counter
  void add(std::string name, float& v);
  void add(std::string name, double& v);
  void add(std::string name, bool& v);
  void add(std::string name, std::string& v);
  // A list of texts, read and set as its elements joined by commas.
  void add(std::string name, std::vector<std::string>& v);
  void add(std::string name, GameObject*& v);
  void add(std::string name, AudioClip& v);
  void add(std::string name, const Prefab*& v);
  template <class T>
  void add(std::string name, T*& v) {
    FieldEntry e;
    e.name = std::move(name);
    e.kind = FieldEntry::Kind::Reference;
    e.get = [&v] { return v ? v->object().name() : std::string(); };
    e.set = [](std::string_view) { return false; };
    e.object = [&v]() -> GameObject* { return v ? &v->object() : nullptr; };
    if constexpr (std::is_base_of_v<Behaviour, T>) e.behaviour = [&v]() -> Behaviour* { return v; };
    fields_.push_back(std::move(e));
  }
  // A controller reference typed by the interface it stands for.
  template <class I>
  void add(std::string name, Ref<I>& v) {
    FieldEntry e;
    e.name = std::move(name);
    e.kind = FieldEntry::Kind::Reference;
    e.get = [&v] { return v ? v.behaviour()->object().name() : std::string(); };
    e.set = [](std::string_view) { return false; };
    e.object = [&v]() -> GameObject* { return v ? &v.behaviour()->object() : nullptr; };
    e.behaviour = [&v] { return v.behaviour(); };
    fields_.push_back(std::move(e));
  }
  void handler(std::string name, std::function<void()> call);

  const FieldEntry* field(std::string_view name) const;
  const std::function<void()>* findHandler(std::string_view name) const;
  const std::vector<FieldEntry>& fields() const { return fields_; }
  const std::vector<std::pair<std::string, std::function<void()>>>& handlers() const {
    return handlers_;
  }

 private:
  std::vector<FieldEntry> fields_;
  std::vector<std::pair<std::string, std::function<void()>>> handlers_;
};

// A field under its member's own name, so that renaming the member renames the field and no stale
// name is left in the table: HILO_FIELD(f, coinCount).
#define HILO_FIELD(table, member) (table).add(#member, member)
// A handler that calls the member function of the same name: HILO_HANDLER(f, HiButton).
#define HILO_HANDLER(table, method) (table).handler(#method, [this] { method(); })

// Number parsing used by configured values: whole text only, no trailing junk.
std::optional<long long> parseInteger(std::string_view text);
std::optional<double> parseNumber(std::string_view text);
std::string formatNumber(double v);

}  // namespace hilo::engine
