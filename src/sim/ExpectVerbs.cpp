// The checking lines about the app itself: scene, quit, store, the event log, objects, fields and
// the die.
#include <cmath>

#include "engine/Engine.h"
#include "sim/ExpectedValue.h"
#include "sim/Lookup.h"
#include "sim/SimApp.h"
#include "sim/Verbs.h"

namespace hilo::sim {

namespace {

// Compares a found value with the word at index `expected`. Whether that word was quoted is passed
// on too, because a bare word can be a keyword where a quoted one is plain text.
LineResult compare(VerbCall& c, const std::string& what, const std::string& found,
                   std::size_t expected, bool allowPresent) {
  return compareValue(c.app, what, found, c.w[expected], !c.w.bare(expected), allowPresent);
}

// Runs `check` on the named object of the current scene.
template <class Check>
LineResult onObject(VerbCall& c, std::size_t nameAt, Check check) {
  // Tested first because the lookup dereferences the scene. `check` therefore runs only with an
  // object that exists.
  if (!c.app.scene()) return std::string("the app has not been started");
  const ObjectLookup o = findObject(*c.app.scene(), c.w[nameAt]);
  if (!o.object) return o.error;
  return check(*o.object);
}

// Before the start the scene reads as "(none)", so the line fails with an ordinary mismatch
// instead of a message of its own.
LineResult scene(VerbCall& c) {
  const std::string now = c.app.scene() ? c.app.scene()->name() : "(none)";
  if (now == c.w[2]) return {};
  return "expected scene " + c.w[2] + ", found " + now;
}

LineResult quit(VerbCall& c) {
  // The engine is asked only once the app has started; an app not started counts as one that did
  // not quit.
  if (c.app.started() && c.app.engine().quitRequested()) return {};
  return std::string("expected the app to quit; it did not");
}

LineResult store(VerbCall& c) {
  const std::string& key = c.w[2];
  const auto* v = c.app.store.find(key);
  // Only the bare word means a missing key. A quoted "absent" is compared as a stored value like
  // any other text.
  if (c.w[3] == "absent" && c.w.bare(3)) {
    if (!v) return {};
    return "store " + key + ": expected absent, found a value";
  }
  if (!v) return "store " + key + ": expected " + quote(c.w[3]) + ", found nothing";
  // The store keeps typed values while the line holds text, so numbers are written out before
  // comparing. A value that is neither int nor float is taken as a string.
  std::string found;
  if (auto* i = std::get_if<int>(v))
    found = std::to_string(*i);
  else if (auto* f = std::get_if<float>(v))
    found = engine::formatNumber(*f);
  else
    found = std::get<std::string>(*v);
  return compare(c, "store " + key, found, 3, true);
}

// The next event of `kind` after the previous match whose text is `text` (or contains it).
LineResult nextEvent(VerbCall& c, const std::string& kind, const std::string& text, bool part,
                     const std::string& what) {
  const auto& events = c.app.events.events();
  // Each kind has its own cursor, an index into the whole log that moves just past a match. With
  // toasts A, B and C, expecting B also passes over A: expecting A next fails and lists only C. A
  // failed search leaves the cursor where it was.
  std::size_t& cursor = c.cursors[kind];
  for (std::size_t i = cursor; i < events.size(); ++i) {
    if (events[i].kind != kind) continue;
    if (part ? events[i].text.find(text) != std::string::npos : events[i].text == text) {
      cursor = i + 1;
      return {};
    }
  }
  // Lists what is left of this kind after the cursor, so the message shows the events the line
  // could still have matched.
  std::string seen;
  for (std::size_t i = cursor; i < events.size(); ++i)
    if (events[i].kind == kind) seen += (seen.empty() ? "" : ", ") + quote(events[i].text);
  return "expected " + what + " " + quote(text) + (part ? " (part)" : "") + ", found " +
         (seen.empty() ? "none" : seen);
}

// The line's second word is itself the event kind, so `expect sound X` searches the events
// recorded as "sound".
LineResult event(VerbCall& c) {
  return nextEvent(c, c.w[1], c.w[2], false, c.w[1]);
}

LineResult eventPart(VerbCall& c) {
  // Cuts "toast-part" down to "toast". The cursor is thus the one `expect toast` uses, and whole
  // and part matches advance through the same events together.
  const std::string kind = c.w[1].substr(0, c.w[1].find('-'));
  return nextEvent(c, kind, c.w[2], true, kind);
}

// `expect mail BODY`, a composed mail's whole body; `@player` and `@player:EMAIL`
// stand for player ids even inside the quotes a multi-line body needs.
LineResult mail(VerbCall& c) {
  // A copy, because the player marks are replaced in the text before it is compared with the mail.
  std::string body = c.w[2];
  if (auto e = resolvePlayers(c.app, body)) return e;
  return nextEvent(c, "mail", body, false, "a mail body");
}

// `expect warning T`, the next log line written as a warning after the previous
// match, and `expect no warning` since then: what `expect log` cannot tell apart.
LineResult warning(VerbCall& c) {
  const auto& events = c.app.events.events();
  // Kept apart from the "log" cursor: one logged warning can satisfy both an `expect log` and an
  // `expect warning` line, and neither moves the other on.
  std::size_t& cursor = c.cursors["warning"];
  std::string seen;
  for (std::size_t i = cursor; i < events.size(); ++i) {
    if (events[i].kind != "log" || !events[i].warning) continue;
    if (events[i].text == c.w[2]) {
      cursor = i + 1;
      return {};
    }
    seen += (seen.empty() ? "" : ", ") + quote(events[i].text);
  }
  return "expected warning " + quote(c.w[2]) + ", found " + (seen.empty() ? "none" : seen);
}

// Looks from the last matched warning to the end of the log, or through the whole log when none
// was matched. The cursor stays put, and a warning matched only by `expect log` still counts here.
LineResult noWarning(VerbCall& c) {
  const auto& events = c.app.events.events();
  for (std::size_t i = c.cursors["warning"]; i < events.size(); ++i)
    if (events[i].kind == "log" && events[i].warning)
      return "expected no warning, found " + quote(events[i].text);
  return {};
}

LineResult noToast(VerbCall& c) {
  const auto& events = c.app.events.events();
  // The starting point is shared with `expect toast` and `expect toast-part`, so toasts up to the
  // last one matched by either are ignored.
  for (std::size_t i = c.cursors["toast"]; i < events.size(); ++i)
    if (events[i].kind == "toast") return "expected no toast, found " + quote(events[i].text);
  return {};
}

LineResult shown(VerbCall& c) {
  // One function serves both `shown` and `hidden`; the second word tells which is wanted.
  const bool want = c.w[1] == "shown";
  return onObject(c, 2, [&](engine::GameObject& o) -> LineResult {
    // Reads the object's own flag, not its parents': an object switched on beneath a hidden page
    // still counts as shown, though press would refuse a button there.
    if (o.activeSelf() == want) return {};
    return quote(c.w[2]) + ": expected " + (want ? "shown" : "hidden") + ", it is " +
           (want ? "hidden" : "shown");
  });
}

LineResult enabled(VerbCall& c) {
  const bool want = c.w[1] == "enabled";
  return onObject(c, 2, [&](engine::GameObject& o) -> LineResult {
    bool on;
    // Only the interactable flag is read, so a hidden button can still pass as enabled. An object
    // with both widgets is judged by its button.
    if (auto* b = o.get<engine::Button>())
      on = b->interactable;
    else if (auto* in = o.get<engine::InputField>())
      on = in->interactable;
    else
      return quote(c.w[2]) + " is neither a button nor an input field";
    if (on == want) return {};
    return quote(c.w[2]) + ": expected " + (want ? "enabled" : "disabled") + ", it is " +
           (on ? "enabled" : "disabled");
  });
}

// The first source that exists decides: the object's own text, its input, a text among its
// children, then its layout label. An empty text widget still counts as found and compares as an
// empty string; only the label must be non-empty to be used.
LineResult text(VerbCall& c) {
  return onObject(c, 2, [&](engine::GameObject& o) -> LineResult {
    std::string found;
    if (auto* t = o.get<engine::Text>())
      found = t->text;
    else if (auto* in = o.get<engine::InputField>())
      found = in->text;
    else if (auto* t2 = o.getInChildren<engine::Text>())
      found = t2->text;
    else if (!o.layout.label.empty())
      found = o.layout.label;  // a page's or button's caption
    else
      return quote(c.w[2]) + " has no text";
    return compare(c, "text " + c.w[2], found, 3, true);
  });
}

LineResult fill(VerbCall& c) {
  return onObject(c, 2, [&](engine::GameObject& o) -> LineResult {
    auto* img = o.get<engine::Image>();
    if (!img) return quote(c.w[2]) + " is not an image";
    auto x = engine::parseNumber(c.w[3]);
    if (!x) return c.malformed();
    // Fill amounts are fractions that carry rounding, so a small difference passes: for 0.5, a
    // found 0.4995 is accepted and 0.502 is not.
    if (std::fabs(img->fillAmount - *x) <= 0.001) return {};
    return "fill " + c.w[2] + ": expected " + c.w[3] + ", found " +
           engine::formatNumber(img->fillAmount);
  });
}

// The field is looked up by its "Controller.field" name and compared through its text form,
// whatever its type.
LineResult field(VerbCall& c) {
  if (!c.app.scene()) return std::string("the app has not been started");
  const FieldLookup f = findField(*c.app.scene(), c.w[2]);
  if (!f.field) return f.error;
  return compare(c, "field " + c.w[2], f.field->get(), 3, false);
}

// Null both without a scene and without an object tagged "Cube"; callers that need to tell the two
// apart test the scene first.
engine::GameObject* die(VerbCall& c) {
  return c.app.scene() ? c.app.scene()->findWithTag("Cube") : nullptr;
}

LineResult dieState(VerbCall& c) {
  const std::string& want = c.w[2];
  // Checked before anything else, so a misspelt state is reported as a malformed line and not as a
  // die in the wrong state.
  if (want != "visible" && want != "hidden" && want != "none") return c.malformed();
  if (!c.app.scene()) return std::string("the app has not been started");
  std::string state = "none";
  if (auto* d = die(c)) {
    auto* r = d->get<engine::MeshRenderer>();
    // A die without a mesh renderer counts as hidden; "none" is left for no die at all.
    state = r && r->enabled ? "visible" : "hidden";
  }
  if (state == want) return {};
  return "expected the die " + want + ", it is " + state;
}

LineResult dieColour(VerbCall& c) {
  if (!c.app.scene()) return std::string("the app has not been started");
  engine::GameObject* d = c.app.currentDie();
  if (!d) return std::string("expected a die, there is none");
  const int colour = SimApp::dieColour(*d);
  // The bare word compares with the colour remembered from the die before this one, and fails when
  // there was none. Otherwise the word is compared with the colour's number.
  if (c.w[3] == "same" && c.w.bare(3)) {
    if (!c.app.previousDieColour) return std::string("there was no die before this one");
    if (*c.app.previousDieColour == colour) return {};
    return "expected the die's colour " + std::to_string(*c.app.previousDieColour) +
           " of the die before it, found " + std::to_string(colour);
  }
  // 0: the body has none of the table's colours.
  return compare(c, "die colour", std::to_string(colour), 3, false);
}

// `expect die position x|y|z A B`, the die's centre on that axis within [A, B].
LineResult diePosition(VerbCall& c) {
  if (!c.app.scene()) return std::string("the app has not been started");
  // Words 3, 4 and 5 are the axis and the two bounds: in `expect die position y 0 2` they are y, 0
  // and 2. Both ends belong to the range, and A must not exceed B, or no position can pass.
  auto lo = engine::parseNumber(c.w[4]);
  auto hi = engine::parseNumber(c.w[5]);
  const std::string& axis = c.w[3];
  if (!lo || !hi || (axis != "x" && axis != "y" && axis != "z")) return c.malformed();
  engine::GameObject* d = die(c);
  if (!d) return std::string("expected a die, there is none");
  const engine::Vec3 p = d->worldPose().position;
  const double v = axis == "x" ? p.x : axis == "y" ? p.y : p.z;
  if (v >= *lo && v <= *hi) return {};
  return "die " + axis + ": expected " + c.w[4] + " to " + c.w[5] + ", found " +
         engine::formatNumber(v);
}

// Word counts include the verb's own words, so "expect die colour N" is 4. Lines sharing a
// function are told apart by their second word, so those names must agree with the words the
// function tests; for `event` the second word must equal the kind under which the log records the
// event.
constexpr Verb kVerbs[] = {
    {"expect scene", "expect scene NAME", 3, 3, scene},
    {"expect quit", "expect quit", 2, 2, quit},
    {"expect store", "expect store KEY VALUE|absent", 4, 4, store},
    {"expect toast", "expect toast T", 3, 3, event},
    {"expect log", "expect log T", 3, 3, event},
    {"expect sound", "expect sound CLIP", 3, 3, event},
    {"expect opened", "expect opened TARGET", 3, 3, event},
    {"expect vibrated", "expect vibrated MS", 3, 3, event},
    {"expect played", "expect played PARTICLES", 3, 3, event},
    {"expect toast-part", "expect toast-part T", 3, 3, eventPart},
    {"expect log-part", "expect log-part T", 3, 3, eventPart},
    {"expect mail", "expect mail BODY", 3, 3, mail},
    {"expect no toast", "expect no toast", 3, 3, noToast},
    {"expect warning", "expect warning T", 3, 3, warning},
    {"expect no warning", "expect no warning", 3, 3, noWarning},
    {"expect shown", "expect shown NAME", 3, 3, shown},
    {"expect hidden", "expect hidden NAME", 3, 3, shown},
    {"expect enabled", "expect enabled NAME", 3, 3, enabled},
    {"expect disabled", "expect disabled NAME", 3, 3, enabled},
    {"expect text", "expect text NAME VALUE", 4, 4, text},
    {"expect fill", "expect fill NAME X", 4, 4, fill},
    {"expect field", "expect field Controller.field VALUE", 4, 4, field},
    {"expect die", "expect die visible|hidden|none", 3, 3, dieState},
    {"expect die colour", "expect die colour N|same", 4, 4, dieColour},
    {"expect die position", "expect die position x|y|z A B", 6, 6, diePosition},
};

}  // namespace

// The span refers to a table that lives as long as the program, so callers may keep it.
std::span<const Verb> expectVerbs() {
  return kVerbs;
}

}  // namespace hilo::sim
