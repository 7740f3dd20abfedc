// The components that scene content puts on objects: UI widgets, sound, effects, rendering and
// physics bodies. They hold state only; the engine and the front end act on it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Object.h"

class btRigidBody;

namespace hilo::engine {

class Behaviour;

// A button or input-field handler: the controller it belongs to and its name, so that tools can
// name the button by the handler it is wired to.
struct Handler {
  Behaviour* target = nullptr;
  std::string name;
  std::function<void()> call;
};

class Text : public Component {
 public:
  std::string text;
};

class Button : public Component {
 public:
  bool interactable = true;
  std::vector<Handler> onClick;
  // Runs the handlers, as a tap on an active, interactable button does.
  void click();
};

class InputField : public Component {
 public:
  std::string text;
  bool interactable = true;
  bool password = false;  // drawn masked
  std::string placeholder;
  std::vector<Handler> onValueChanged;
  std::vector<Handler> onEndEdit;
  // Sets the text and fires the change and end-edit handlers, as typing and leaving the field do.
  void type(std::string value);
  // Sets the text and fires the change handlers only, as one keystroke or a paste does.
  void edit(std::string value);
};

struct Colour {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(Colour, Colour) = default;
};

class Image : public Component {
 public:
  float fillAmount = 1;
  Colour colour;
  std::string sprite;  // a named picture of the front end, empty for a plain rectangle
};

struct AudioClip {
  std::string name;
};

class AudioSource : public Component {
 public:
  // Plays over whatever else this source plays.
  void playOneShot(const AudioClip& clip);
};

class ParticleSystem : public Component {
 public:
  std::string effect;  // how the front end draws it ("confetti", ...)
  double playedAt = -1;
  // Plays this system and the systems of its children.
  void play();
};

class MeshRenderer : public Component {
 public:
  bool enabled = true;
  std::string mesh;  // "die", "table", ...
  std::vector<Colour> materials;
};

// An axis-aligned box in the object's local frame. A trigger reports entries instead of pushing.
class BoxCollider : public Component {
 public:
  Vec3 center;
  Vec3 halfExtents{0.5f, 0.5f, 0.5f};
  bool isTrigger = false;
};

// A dynamic body; its object's pose follows the simulation. Valid once the object is in the scene.
class RigidBody : public Component {
 public:
  float mass = 1;
  float restitution = 0.3f;
  float friction = 0.6f;
  float linearDamping = 0.05f;
  float angularDamping = 0.05f;
  float maxAngularVelocity = 7;  // radians per second
  // Trigger entries of this body's colliders are reported; a test may take them over.
  bool reportTriggers = true;

  Vec3 position() const;
  void setPosition(Vec3 p);  // teleports; velocity is kept
  Quat rotation() const;
  void setRotation(Quat q);
  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  Vec3 angularVelocity() const;
  void setAngularVelocity(Vec3 w);

  btRigidBody* body() const { return body_; }

 private:
  friend class Physics;
  btRigidBody* body_ = nullptr;
};

}  // namespace hilo::engine
