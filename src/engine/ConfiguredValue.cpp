/*
 * Matches behaviours by typeName() and passes the text to each one's field setter, which decides
 * whether it fits; when no behaviour matches, nothing is set and the result still reads as
 * success.
 */
#include "engine/ConfiguredValue.h"

#include "engine/Behaviour.h"
#include "engine/FieldTable.h"

namespace hilo::engine {

std::optional<std::string> applyConfiguredValue(const ConfiguredValue& v,
                                                const std::vector<Behaviour*>& behaviours) {
  for (auto* b : behaviours) {
    if (v.controller != b->typeName()) continue;
    const auto* f = b->fields().field(v.field);
    if (!f) return v.controller + " has no field " + v.field;
    if (!f->set(v.value)) return v.controller + "." + v.field + " cannot hold \"" + v.value + "\"";
  }
  return std::nullopt;
}

}  // namespace hilo::engine
