/*
 * Resolves scenario names by scanning the behaviours of a scene. findField and findHandler split
 * the name and give owner() a test for the member, then turn its status into a result or an error
 * text. findObject builds on findField and turns to the scene's own object names only when no
 * field matched.
 */
#include "sim/Lookup.h"

#include "sim/ExpectedValue.h"

namespace hilo::sim {

namespace {

struct Name {
  std::string controller;  // empty: any controller
  std::string member;
};

// Only the first dot separates: "A.b.c" gives controller "A" and member "b.c".
Name split(const std::string& name) {
  const auto dot = name.find('.');
  if (dot == std::string::npos) return {{}, name};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string ambiguous(const std::string& name, const engine::Behaviour& a,
                      const engine::Behaviour& b) {
  return quote(name) + " is ambiguous: both " + a.typeName() + " and " + b.typeName() + " have it";
}

// The one controller of the scene that has the member; several instances of one controller
// type count as one.
template <class Has>
engine::Behaviour* owner(const engine::Scene& scene, const Name& n, Has has, Lookup& status,
                         engine::Behaviour*& other) {
  engine::Behaviour* found = nullptr;
  for (auto* b : scene.behaviours()) {
    if (!n.controller.empty() && n.controller != b->typeName()) continue;
    if (!has(*b)) continue;
    if (!found) {
      // The first match in scene order is the one returned. The scan still goes on, because a
      // later behaviour of another type makes a bare name ambiguous; a qualified name cannot get
      // there, as its type was already checked.
      found = b;
    } else if (n.controller.empty() && std::string(found->typeName()) != b->typeName()) {
      status = Lookup::Ambiguous;
      other = b;
      return found;
    }
  }
  status = found ? Lookup::Found : Lookup::Missing;
  return found;
}

}  // namespace

FieldLookup findField(const engine::Scene& scene, const std::string& name) {
  const Name n = split(name);
  FieldLookup r;
  engine::Behaviour* other = nullptr;
  r.owner = owner(
      scene, n, [&](engine::Behaviour& b) { return b.fields().field(n.member) != nullptr; },
      r.status, other);
  if (r.status == Lookup::Ambiguous) {
    r.error = ambiguous(name, *r.owner, *other);
    // Cleared only after the message has used it, so callers see an owner only when the status is
    // Found.
    r.owner = nullptr;
  } else if (r.owner) {
    r.field = r.owner->fields().field(n.member);
  } else {
    r.error = "no controller of " + scene.name() + " has a field " + quote(name);
  }
  return r;
}

HandlerLookup findHandler(const engine::Scene& scene, const std::string& name) {
  const Name n = split(name);
  HandlerLookup r;
  r.name = n.member;
  engine::Behaviour* other = nullptr;
  r.owner = owner(
      scene, n, [&](engine::Behaviour& b) { return b.fields().findHandler(n.member) != nullptr; },
      r.status, other);
  if (r.status == Lookup::Ambiguous) {
    r.error = ambiguous(name, *r.owner, *other);
    r.owner = nullptr;
  } else if (!r.owner) {
    r.error = "no controller of " + scene.name() + " has a handler " + quote(name);
  }
  return r;
}

// A field takes precedence over a scene object of the same name. An ambiguous field name, an unset
// reference or a field of another kind is reported as such and never falls through to the object
// search.
ObjectLookup findObject(const engine::Scene& scene, const std::string& name) {
  const FieldLookup f = findField(scene, name);
  ObjectLookup r;
  r.status = f.status;
  if (f.status == Lookup::Ambiguous) {
    r.error = f.error;
  } else if (f.field && f.field->object) {
    r.object = f.field->object();
    if (!r.object) {
      r.status = Lookup::RefersToNone;
      r.error = quote(name) + " refers to nothing";
    }
  } else if (f.field) {
    r.status = Lookup::NotAnObject;
    r.error = quote(name) + " is not a reference to a scene object";
  } else if ((r.object = scene.findByName(name))) {
    // The status copied from the field lookup is Missing at this point and has to be overwritten.
    // The search used the whole name, dot included.
    r.status = Lookup::Found;
  } else {
    r.error = f.error;
  }
  return r;
}

}  // namespace hilo::sim
