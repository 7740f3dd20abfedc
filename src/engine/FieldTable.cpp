/*
 * Turns typed variables into named entries that are read and written as text. The closures in an
 * entry hold a reference to the caller's variable, so get sees its current value and set changes
 * it in place; the variable must therefore keep its address for as long as the table is used. A
 * refused text leaves the variable as it was. Behaviour::fields() fills the table once through
 * describe(), and applyConfiguredValue() then finds entries by name.
 */
#include "engine/FieldTable.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "engine/Scene.h"

namespace hilo::engine {

std::optional<long long> parseInteger(std::string_view text) {
  long long v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  // "12a" stops at the 'a', so p falls short of end; a number too large for long long comes back
  // as an error in ec.
  if (ec != std::errc() || p != end || text.empty()) return std::nullopt;
  return v;
}

std::optional<double> parseNumber(std::string_view text) {
  double v = 0;
#if !defined(__cpp_lib_to_chars)
  // This libc++ has no from_chars for double: strtod, held to from_chars' grammar (no leading
  // space or '+', no hex).
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) || text.front() == '+')
    return std::nullopt;
  // The sign is skipped so that "-0x10" is refused like "0x10".
  const std::string_view digits = text.front() == '-' ? text.substr(1) : text;
  if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    return std::nullopt;
  // strtod needs a terminating null, which a string_view does not promise.
  const std::string copy(text);
  char* stop = nullptr;
  v = std::strtod(copy.c_str(), &stop);
  // Overflow gives infinity, and strtod also reads "inf" and "nan"; the finite check refuses them
  // all.
  if (stop != copy.c_str() + copy.size() || !std::isfinite(v)) return std::nullopt;
#else
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end || text.empty() || !std::isfinite(v)) return std::nullopt;
#endif
  return v;
}

std::string formatNumber(double v) {
  // The bound keeps the cast within long long and sends infinity to snprintf. So 3.0 gives "3",
  // 0.1234567 gives "0.123457" and 1e15 gives "1e+15".
  if (std::floor(v) == v && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

namespace {
// Leaves object and behaviour empty; calling an empty std::function throws, so readers must test
// them first.
FieldEntry entry(std::string name, FieldEntry::Kind kind) {
  FieldEntry e;
  e.name = std::move(name);
  e.kind = kind;
  return e;
}
}  // namespace

void FieldTable::add(std::string name, int& v) {
  auto e = entry(std::move(name), FieldEntry::Kind::Int);
  e.get = [&v] { return std::to_string(v); };
  e.set = [&v](std::string_view t) {
    auto n = parseInteger(t);
    // Checked before narrowing: 3000000000 parses as long long but is refused here where int has
    // 32 bits.
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
      return false;
    v = static_cast<int>(*n);
    return true;
  };
  fields_.push_back(std::move(e));
}

void FieldTable::add(std::string name, std::uint8_t& v) {
  auto e = entry(std::move(name), FieldEntry::Kind::Int);
  e.get = [&v] { return std::to_string(v); };
  e.set = [&v](std::string_view t) {
    auto n = parseInteger(t);
    // Text does not wrap as the counter does: 256 and -1 are refused.
    if (!n || *n < 0 || *n > 255) return false;
    v = static_cast<std::uint8_t>(*n);
    return true;
  };
  fields_.push_back(std::move(e));
}

void FieldTable::add(std::string name, float& v) {
  auto e = entry(std::move(name), FieldEntry::Kind::Float);
  // Six significant digits hide the float's widening to double: 0.1f reads "0.1".
  e.get = [&v] { return formatNumber(v); };
  e.set = [&v](std::string_view t) {
    auto n = parseNumber(t);
    if (!n) return false;
    v = static_cast<float>(*n);
    return true;
  };
  fields_.push_back(std::move(e));
}

void FieldTable::add(std::string name, double& v) {
  auto e = entry(std::move(name), FieldEntry::Kind::Float);
  e.get = [&v] { return formatNumber(v); };
  e.set = [&v](std::string_view t) {
    auto n = parseNumber(t);
    if (!n) return false;
    v = *n;
    return true;
  };
  fields_.push_back(std::move(e));
}

void FieldTable::add(std::string name, bool& v) {
  auto e = entry(std::move(name), FieldEntry::Kind::Bool);
  e.get = [&v] { return std::string(v ? "true" : "false"); };
  e.set = [&v](std::string_view t) {
    // Exact match only: "True" and "1" are refused.
    if (t != "true" && t != "false") return false;
    v = t == "true";
    return true;
  };
  fields_.push_back(std::move(e));
}

void FieldTable::add(std::string name, std::string& v) {
  auto e = entry(std::move(name), FieldEntry::Kind::Text);
  e.get = [&v] { return v; };
  e.set = [&v](std::string_view t) {
    v = std::string(t);
    return true;
  };
  fields_.push_back(std::move(e));
}

void FieldTable::add(std::string name, std::vector<std::string>& v) {
  auto e = entry(std::move(name), FieldEntry::Kind::Text);
  e.get = [&v] {
    std::string joined;
    for (const auto& item : v) joined += (joined.empty() ? "" : ",") + item;
    return joined;
  };
  e.set = [&v](std::string_view t) {
    // Clearing first makes empty text set an empty list; "a,,b" gives three elements, the middle
    // one empty.
    v.clear();
    while (!t.empty()) {
      const auto comma = t.find(',');
      v.emplace_back(t.substr(0, comma));
      if (comma == std::string_view::npos) break;
      t.remove_prefix(comma + 1);
    }
    return true;
  };
  fields_.push_back(std::move(e));
}

void FieldTable::add(std::string name, GameObject*& v) {
  auto e = entry(std::move(name), FieldEntry::Kind::Reference);
  e.get = [&v] { return v ? v->name() : std::string(); };
  // An object cannot be named by text, so a configured value for this field always fails.
  e.set = [](std::string_view) { return false; };
  // Reads the pointer at each call, so a later reassignment is seen.
  e.object = [&v] { return v; };
  fields_.push_back(std::move(e));
}

void FieldTable::add(std::string name, AudioClip& v) {
  auto e = entry(std::move(name), FieldEntry::Kind::Text);
  e.get = [&v] { return v.name; };
  e.set = [&v](std::string_view t) {
    v.name = std::string(t);
    return true;
  };
  fields_.push_back(std::move(e));
}

// Sets no object accessor although the kind is Reference, since a prefab is not a GameObject.
void FieldTable::add(std::string name, const Prefab*& v) {
  auto e = entry(std::move(name), FieldEntry::Kind::Reference);
  e.get = [&v] { return v ? v->name : std::string(); };
  e.set = [](std::string_view) { return false; };
  fields_.push_back(std::move(e));
}

void FieldTable::handler(std::string name, std::function<void()> call) {
  handlers_.emplace_back(std::move(name), std::move(call));
}

// The first entry wins when names repeat. The pointer lasts only until the next add(), which may
// reallocate the vector.
const FieldEntry* FieldTable::field(std::string_view name) const {
  for (auto& f : fields_)
    if (f.name == name) return &f;
  return nullptr;
}

const std::function<void()>* FieldTable::findHandler(std::string_view name) const {
  for (auto& [n, call] : handlers_)
    if (n == name) return &call;
  return nullptr;
}

}  // namespace hilo::engine
