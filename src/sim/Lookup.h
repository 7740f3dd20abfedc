// Scene objects, fields and handlers by the names scenarios give them: `Controller.Name`, or
// `Name` when one controller of the scene alone has it. Each lookup says how it went, with the
// message a failing line shows.
#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/FieldTable.h"
#include "engine/Scene.h"

namespace hilo::sim {

enum class Lookup {
  Found,
  Missing,       // no controller has it (no object of that name)
  Ambiguous,     // two controllers have it
  NotAnObject,   // a field that is no reference to a scene object
  RefersToNone,  // a reference field that is unset
};

struct FieldLookup {
  Lookup status = Lookup::Missing;
  std::string error;
  engine::Behaviour* owner = nullptr;
  const engine::FieldEntry* field = nullptr;
};

struct HandlerLookup {
  Lookup status = Lookup::Missing;
  std::string error;
  engine::Behaviour* owner = nullptr;
  std::string name;  // without the controller
};

struct ObjectLookup {
  Lookup status = Lookup::Missing;
  std::string error;
  engine::GameObject* object = nullptr;
};

FieldLookup findField(const engine::Scene& scene, const std::string& name);
HandlerLookup findHandler(const engine::Scene& scene, const std::string& name);
// A reference field's object, else the object of that name.
ObjectLookup findObject(const engine::Scene& scene, const std::string& name);

}  // namespace hilo::sim
