#include "sim/Runner.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "engine/Engine.h"
#include "engine/FieldTable.h"
#include "sim/AdVerbs.h"
#include "sim/BackendVerbs.h"
#include "sim/CredentialVerbs.h"
#include "sim/ExpectedValue.h"
#include "sim/SimApp.h"

namespace hilo::sim {

namespace {

using engine::Behaviour;
using engine::FieldEntry;
using engine::GameObject;

// A line's outcome: empty when it passed.
using Result = std::optional<std::string>;

class CaseRun {
 public:
  CaseRun(std::ostream& out, bool trace) : out_(out), trace_(trace) {
    if (trace_)
      app_.events.trace = [this](const Event& e) {
        out_ << "  [" << timeText() << "] " << e.kind << ": " << e.text << "\n";
      };
  }

  Result run(const Line& line) {
    if (!line.error.empty()) return "malformed line: " + line.error;
    words_.clear();
    quoted_.clear();
    for (auto& w : line.words) {
      words_.push_back(w.text);
      quoted_.push_back(w.quoted);
    }
    if (trace_) {
      out_ << "  [" << timeText() << "] >";
      for (auto& w : traceWords(words_, typesIntoPasswordField())) out_ << " " << w;
      out_ << "\n";
    }
    Result r = dispatch();
    if (!r && !app_.configErrors.empty()) {
      r = "configured value at line " + app_.configErrors.front();
      app_.configErrors.clear();
    }
    return r;
  }

 private:
  std::string timeText() {
    std::ostringstream s;
    s.precision(3);
    s << std::fixed << (app_.started() ? app_.engine().time() : 0.0) << "s";
    return s.str();
  }

  // A `type` line whose input field takes a password: the trace must not show the text.
  bool typesIntoPasswordField() const {
    if (argc() != 3 || arg(0) != "type" || !app_.scene()) return false;
    std::string error;
    GameObject* o = resolveObject(arg(1), error);
    auto* input = o ? o->get<engine::InputField>() : nullptr;
    return input && input->password;
  }

  size_t argc() const { return words_.size(); }
  Words words() const { return {words_, quoted_}; }
  const std::string& arg(size_t i) const { return words_[i]; }
  Result usage(const char* form) const {
    return std::string("malformed line: expected `") + form + "`";
  }
  static Result notYet(const std::string& what) { return what + ": not supported yet"; }

  Result dispatch() {
    const std::string& verb = arg(0);
    if (verb == "seed") return seed();
    if (verb == "config") return config();
    if (verb == "store") return store();
    if (verb == "device") return device();
    if (verb == "network") return network();
    if (verb == "clock") return clock();
    if (verb == "backend") return backendCommand(app_, words());
    if (verb == "http") return httpCommand(app_, words());
    if (verb == "credential") return credentialCommand(app_, words());
    if (verb == "ad") return adCommand(app_, words());
    if (verb == "dice") return dice();
    if (verb == "start") return start();
    if (verb == "press") return press();
    if (verb == "call") return call();
    if (verb == "type") return type();
    if (verb == "wait") return wait(false);
    if (verb == "frames") return wait(true);
    if (verb == "away") return away();
    if (verb == "back") return back();
    if (verb == "die") return dieEnter();
    if (verb == "expect") return expect();
    return "unknown command " + quote(verb);
  }

  // ---- setting up ----

  Result seed() {
    if (argc() != 2) return usage("seed N");
    auto n = engine::parseInteger(arg(1));
    if (!n || *n < 0) return usage("seed N");
    app_.seed = static_cast<std::uint64_t>(*n);
    app_.applySeed();
    return {};
  }

  Result config() {
    if (argc() != 3) return usage("config Controller.field VALUE");
    const auto dot = arg(1).find('.');
    if (dot == std::string::npos || dot == 0) return usage("config Controller.field VALUE");
    app_.configs.push_back({arg(1).substr(0, dot), arg(1).substr(dot + 1), arg(2), line_});
    return {};
  }

  Result store() {
    if (argc() == 3 && arg(1) == "delete") {
      app_.store.remove(arg(2));
      return {};
    }
    if (argc() != 4) return usage("store int|float|text KEY VALUE");
    if (arg(1) == "int") {
      auto n = engine::parseInteger(arg(3));
      if (!n || *n < INT32_MIN || *n > INT32_MAX) return usage("store int KEY N");
      app_.store.setInt(arg(2), static_cast<int>(*n));
    } else if (arg(1) == "float") {
      auto x = engine::parseNumber(arg(3));
      if (!x) return usage("store float KEY X");
      app_.store.setFloat(arg(2), static_cast<float>(*x));
    } else if (arg(1) == "text") {
      std::string text = arg(3);
      if (!quoted_[3])
        if (auto error = resolvePlayers(app_, text)) return *error;
      app_.store.setText(arg(2), text);
    } else {
      return usage("store int|float|text KEY VALUE");
    }
    return {};
  }

  Result device() {
    if (argc() < 3) return usage("device id|country|version|package|install|uninstall ...");
    const std::string& what = arg(1);
    if (what == "install" || what == "uninstall") {
      for (size_t i = 2; i < argc(); ++i) {
        if (what == "install")
          app_.device.installed.insert(arg(i));
        else
          app_.device.installed.erase(arg(i));
      }
      return {};
    }
    if (argc() != 3) return usage("device id|country|version|package T");
    if (what == "id")
      app_.device.id = arg(2);
    else if (what == "country")
      app_.device.country = arg(2);
    else if (what == "version")
      app_.device.version = arg(2);
    else if (what == "package")
      app_.device.package = arg(2);
    else if (what == "rooted" && (arg(2) == "yes" || arg(2) == "no"))
      app_.device.rooted = arg(2) == "yes";  // added verb: `device rooted yes|no`
    else
      return usage("device id|country|version|package T | rooted yes|no");
    return {};
  }

  Result network() {
    if (argc() != 2) return usage("network none|mobile|local");
    if (arg(1) == "none")
      app_.network = engine::Reachability::None;
    else if (arg(1) == "mobile")
      app_.network = engine::Reachability::Mobile;
    else if (arg(1) == "local")
      app_.network = engine::Reachability::Local;
    else
      return usage("network none|mobile|local");
    if (app_.started()) app_.engine().reachability = app_.network;
    return {};
  }

  Result clock() {
    if (argc() != 3 || arg(1) != "local") return usage("clock local YYYY-MM-DDTHH:MM:SS");
    double t = 0;
    if (!parseDateTime(arg(2), false, t)) return usage("clock local YYYY-MM-DDTHH:MM:SS");
    app_.clock.local = t;
    return {};
  }

  Result dice() {
    if (argc() < 2) return usage("dice F...");
    for (size_t i = 1; i < argc(); ++i) {
      auto f = engine::parseInteger(arg(i));
      if (!f || *f < 0 || *f > 6) return "malformed line: a face is 0 to 6, not " + quote(arg(i));
      app_.dice.push_back(static_cast<int>(*f));
    }
    return {};
  }

  // ---- acting ----

  Result start() {
    if (argc() > 2) return usage("start [SCENE]");
    if (argc() == 2) {
      const std::string error = app_.startLoggedIn(arg(1));
      if (!error.empty()) return error;
    } else if (!app_.start()) {
      return "the start scene is missing";
    }
    return {};
  }

  Result needScene() const {
    if (!app_.scene()) return std::string("the app has not been started");
    return {};
  }

  struct Resolved {
    Behaviour* owner = nullptr;
    const FieldEntry* field = nullptr;
    std::string error;
  };

  // A field named `Controller.Field`, or `Field` when one controller alone has it.
  Resolved resolveField(const std::string& name) const {
    Resolved r;
    const auto dot = name.find('.');
    const std::string ctrl = dot == std::string::npos ? "" : name.substr(0, dot);
    const std::string field = dot == std::string::npos ? name : name.substr(dot + 1);
    int found = 0;
    for (auto* b : app_.scene()->behaviours()) {
      if (!ctrl.empty() && ctrl != b->typeName()) continue;
      if (const auto* f = b->fields().field(field)) {
        if (found++ == 0) {
          r.owner = b;
          r.field = f;
        } else if (ctrl.empty() && r.owner->typeName() != std::string(b->typeName())) {
          r.error = quote(name) + " is ambiguous: both " + r.owner->typeName() + " and " +
                    b->typeName() + " have it";
          return r;
        }
      }
    }
    if (!r.field)
      r.error = "no controller of " + app_.scene()->name() + " has a field " + quote(name);
    return r;
  }

  // The object a name stands for: a reference field, else an object of that name.
  GameObject* resolveObject(const std::string& name, std::string& error) const {
    Resolved r = resolveField(name);
    if (r.field && r.field->object) {
      GameObject* o = r.field->object();
      if (!o) error = quote(name) + " refers to nothing";
      return o;
    }
    if (!r.error.empty() && r.error.find("ambiguous") != std::string::npos) {
      error = r.error;
      return nullptr;
    }
    if (r.field) {
      error = quote(name) + " is not a reference to a scene object";
      return nullptr;
    }
    if (auto* o = app_.scene()->findByName(name)) return o;
    error = r.error;
    return nullptr;
  }

  struct HandlerRef {
    Behaviour* owner = nullptr;
    std::string name;
    std::string error;
  };

  HandlerRef resolveHandler(const std::string& name) const {
    HandlerRef h;
    const auto dot = name.find('.');
    const std::string ctrl = dot == std::string::npos ? "" : name.substr(0, dot);
    h.name = dot == std::string::npos ? name : name.substr(dot + 1);
    for (auto* b : app_.scene()->behaviours()) {
      if (!ctrl.empty() && ctrl != b->typeName()) continue;
      if (!b->fields().findHandler(h.name)) continue;
      if (h.owner && h.owner->typeName() != std::string(b->typeName()) && ctrl.empty()) {
        h.error = quote(name) + " is ambiguous: both " + h.owner->typeName() + " and " +
                  b->typeName() + " have it";
        return h;
      }
      if (!h.owner) h.owner = b;
    }
    if (!h.owner)
      h.error = "no controller of " + app_.scene()->name() + " has a handler " + quote(name);
    return h;
  }

  Result press() {
    if (argc() != 2) return usage("press NAME");
    if (auto r = needScene()) return r;
    std::vector<engine::Button*> wired;
    HandlerRef h = resolveHandler(arg(1));
    if (h.owner) {
      for (auto& o : app_.scene()->objects())
        if (auto* b = o->get<engine::Button>())
          for (auto& handler : b->onClick)
            if (handler.target == h.owner && handler.name == h.name) wired.push_back(b);
      if (wired.empty()) return "no button is wired to " + quote(arg(1));
    } else {
      std::string error;
      GameObject* o = resolveObject(arg(1), error);
      if (!o) return h.error.find("ambiguous") != std::string::npos ? h.error : error;
      auto* b = o->get<engine::Button>();
      if (!b) return quote(arg(1)) + " is not a button";
      wired.push_back(b);
    }
    engine::Button* chosen = wired.front();
    for (auto* b : wired)
      if (b->object().activeInHierarchy()) {
        chosen = b;
        break;
      }
    if (!chosen->object().activeInHierarchy())
      return "the button " + quote(chosen->object().name()) + " is not active in the hierarchy";
    if (!chosen->interactable)
      return "the button " + quote(chosen->object().name()) + " is not interactable";
    chosen->click();
    return {};
  }

  Result call() {
    if (argc() != 2) return usage("call NAME");
    if (auto r = needScene()) return r;
    HandlerRef h = resolveHandler(arg(1));
    if (!h.owner) return h.error;
    (*h.owner->fields().findHandler(h.name))();
    return {};
  }

  Result type() {
    if (argc() != 3) return usage("type NAME \"TEXT\"");
    if (auto r = needScene()) return r;
    std::string error;
    GameObject* o = resolveObject(arg(1), error);
    if (!o) return error;
    auto* input = o->get<engine::InputField>();
    if (!input) return quote(arg(1)) + " is not an input field";
    input->type(arg(2));
    return {};
  }

  Result wait(bool frames) {
    if (argc() != 2) return usage(frames ? "frames N" : "wait S");
    if (auto r = needScene()) return r;
    if (frames) {
      auto n = engine::parseInteger(arg(1));
      if (!n || *n < 0) return usage("frames N");
      app_.frames(static_cast<int>(*n));
    } else {
      auto s = engine::parseNumber(arg(1));
      if (!s || *s < 0) return usage("wait S");
      app_.wait(*s);
    }
    return {};
  }

  Result away() {
    if (argc() < 2) return usage("away S [install PKG...]");
    if (auto r = needScene()) return r;
    auto s = engine::parseNumber(arg(1));
    if (!s || *s < 0) return usage("away S [install PKG...]");
    if (argc() > 2 && arg(2) != "install") return usage("away S [install PKG...]");
    auto& e = app_.engine();
    e.setFocus(false);
    e.setPaused(true);
    app_.passTime(*s);
    for (size_t i = 3; i < argc(); ++i) app_.device.installed.insert(arg(i));
    e.setPaused(false);
    e.setFocus(true);
    return {};
  }

  Result back() {
    if (argc() != 1) return usage("back");
    if (auto r = needScene()) return r;
    app_.engine().pressBack();
    return {};
  }

  Result dieEnter() {
    if (argc() != 3 || arg(1) != "enter") return usage("die enter TAG");
    if (auto r = needScene()) return r;
    if (!app_.enterTrigger(arg(2))) return std::string("the scene has no dice controller");
    return {};
  }

  // ---- checking ----

  // Compares a found value with the expected one at `expectedIndex` (ExpectedValue.h).
  Result compare(const std::string& what, const std::string& found, size_t expectedIndex,
                 bool allowPresent) {
    return compareValue(app_, what, found, arg(expectedIndex), quoted_[expectedIndex],
                        allowPresent);
  }

  Result expect() {
    if (argc() < 2) return usage("expect WHAT ...");
    const std::string& what = arg(1);
    if (what == "scene") {
      if (argc() != 3) return usage("expect scene NAME");
      const std::string now = app_.scene() ? app_.scene()->name() : "(none)";
      if (now == arg(2)) return {};
      return "expected scene " + arg(2) + ", found " + now;
    }
    if (what == "quit") {
      if (app_.started() && app_.engine().quitRequested()) return {};
      return std::string("expected the app to quit; it did not");
    }
    if (what == "store") return expectStore();
    if (what == "toast" || what == "log" || what == "sound" || what == "opened" ||
        what == "vibrated" || what == "played")
      return expectEvent(what, what, false);
    if (what == "toast-part") return expectEvent("toast", what, true);
    if (what == "log-part") return expectEvent("log", what, true);
    if (what == "mail") return expectMail();
    if (what == "credential") return expectCredential(app_, words());
    if (what == "no") return expectNo();
    if (what == "backend") return expectBackend(app_, words());
    if (what == "calls") return expectCalls(app_, words());
    if (what == "last") return expectLast(app_, words());
    if (what == "posted") return expectPosted(app_, words(), cursors_["posted"]);
    if (what == "ads") return expectAds(app_, words());
    if (auto r = needScene()) return r;
    if (what == "shown" || what == "hidden") return expectShown(what == "shown");
    if (what == "enabled" || what == "disabled") return expectEnabled(what == "enabled");
    if (what == "text") return expectText();
    if (what == "fill") return expectFill();
    if (what == "field") return expectField();
    if (what == "die") return expectDie();
    return "unknown expectation " + quote(what);
  }

  Result expectStore() {
    if (argc() != 4) return usage("expect store KEY VALUE|absent");
    const auto* v = app_.store.find(arg(2));
    if (arg(3) == "absent" && !quoted_[3]) {
      if (!v) return {};
      return "store " + arg(2) + ": expected absent, found a value";
    }
    if (!v) return "store " + arg(2) + ": expected " + quote(arg(3)) + ", found nothing";
    std::string found;
    if (auto* i = std::get_if<int>(v))
      found = std::to_string(*i);
    else if (auto* f = std::get_if<float>(v))
      found = engine::formatNumber(*f);
    else
      found = std::get<std::string>(*v);
    return compare("store " + arg(2), found, 3, true);
  }

  Result expectEvent(const std::string& kind, const std::string& command, bool part) {
    if (argc() != 3) return usage(("expect " + command + " T").c_str());
    const auto& events = app_.events.events();
    size_t& cursor = cursors_[kind];
    for (size_t i = cursor; i < events.size(); ++i) {
      if (events[i].kind != kind) continue;
      const bool hit =
          part ? events[i].text.find(arg(2)) != std::string::npos : events[i].text == arg(2);
      if (hit) {
        cursor = i + 1;
        return {};
      }
    }
    std::string seen;
    for (size_t i = cursor; i < events.size(); ++i)
      if (events[i].kind == kind) seen += (seen.empty() ? "" : ", ") + quote(events[i].text);
    return "expected " + kind + " " + quote(arg(2)) + (part ? " (part)" : "") + ", found " +
           (seen.empty() ? "none" : seen);
  }

  // Added verb: `expect mail BODY`, a composed mail's whole body; `@player` and
  // `@player:EMAIL` stand for player ids even inside the quotes a multi-line body needs.
  Result expectMail() {
    if (argc() != 3) return usage("expect mail BODY");
    std::string body = arg(2);
    if (auto e = resolvePlayers(app_, body)) return e;
    const auto& events = app_.events.events();
    size_t& cursor = cursors_["mail"];
    for (size_t i = cursor; i < events.size(); ++i)
      if (events[i].kind == "mail" && events[i].text == body) {
        cursor = i + 1;
        return {};
      }
    std::string seen;
    for (size_t i = cursor; i < events.size(); ++i)
      if (events[i].kind == "mail") seen += (seen.empty() ? "" : ", ") + quote(events[i].text);
    return "expected a mail body " + quote(body) + ", found " + (seen.empty() ? "none" : seen);
  }

  Result expectNo() {
    if (argc() != 3) return usage("expect no toast|posted");
    if (arg(2) == "posted") return expectNoPosted(app_, cursors_["posted"]);
    if (arg(2) != "toast") return usage("expect no toast|posted");
    const auto& events = app_.events.events();
    for (size_t i = cursors_["toast"]; i < events.size(); ++i)
      if (events[i].kind == "toast") return "expected no toast, found " + quote(events[i].text);
    return {};
  }

  Result expectShown(bool shown) {
    if (argc() != 3) return usage("expect shown|hidden NAME");
    std::string error;
    GameObject* o = resolveObject(arg(2), error);
    if (!o) return error;
    if (o->activeSelf() == shown) return {};
    return quote(arg(2)) + ": expected " + (shown ? "shown" : "hidden") + ", it is " +
           (shown ? "hidden" : "shown");
  }

  Result expectEnabled(bool enabled) {
    if (argc() != 3) return usage("expect enabled|disabled NAME");
    std::string error;
    GameObject* o = resolveObject(arg(2), error);
    if (!o) return error;
    bool on;
    if (auto* b = o->get<engine::Button>())
      on = b->interactable;
    else if (auto* in = o->get<engine::InputField>())
      on = in->interactable;
    else
      return quote(arg(2)) + " is neither a button nor an input field";
    if (on == enabled) return {};
    return quote(arg(2)) + ": expected " + (enabled ? "enabled" : "disabled") + ", it is " +
           (on ? "enabled" : "disabled");
  }

  Result expectText() {
    if (argc() != 4) return usage("expect text NAME VALUE");
    std::string error;
    GameObject* o = resolveObject(arg(2), error);
    if (!o) return error;
    std::string found;
    if (auto* t = o->get<engine::Text>())
      found = t->text;
    else if (auto* in = o->get<engine::InputField>())
      found = in->text;
    else if (auto* t2 = o->getInChildren<engine::Text>())
      found = t2->text;
    else
      return quote(arg(2)) + " has no text";
    return compare("text " + arg(2), found, 3, true);
  }

  Result expectFill() {
    if (argc() != 4) return usage("expect fill NAME X");
    std::string error;
    GameObject* o = resolveObject(arg(2), error);
    if (!o) return error;
    auto* img = o->get<engine::Image>();
    if (!img) return quote(arg(2)) + " is not an image";
    auto x = engine::parseNumber(arg(3));
    if (!x) return usage("expect fill NAME X");
    if (std::fabs(img->fillAmount - *x) <= 0.001) return {};
    return "fill " + arg(2) + ": expected " + arg(3) + ", found " +
           engine::formatNumber(img->fillAmount);
  }

  Result expectField() {
    if (argc() != 4) return usage("expect field Controller.field VALUE");
    Resolved r = resolveField(arg(2));
    if (!r.field) return r.error;
    return compare("field " + arg(2), r.field->get(), 3, false);
  }

  // Added verb: `expect die position x|y|z A B`, the die's centre on that axis within [A, B].
  Result expectDiePosition() {
    if (argc() != 6) return usage("expect die position x|y|z A B");
    auto lo = engine::parseNumber(arg(4));
    auto hi = engine::parseNumber(arg(5));
    const std::string& axis = arg(3);
    if (!lo || !hi || (axis != "x" && axis != "y" && axis != "z"))
      return usage("expect die position x|y|z A B");
    GameObject* die = app_.scene()->findWithTag("Cube");
    if (!die) return std::string("expected a die, there is none");
    const engine::Vec3 p = die->worldPose().position;
    const double v = axis == "x" ? p.x : axis == "y" ? p.y : p.z;
    if (v >= *lo && v <= *hi) return {};
    return "die " + axis + ": expected " + arg(4) + " to " + arg(5) + ", found " +
           engine::formatNumber(v);
  }

  Result expectDie() {
    if (argc() < 3) return usage("expect die visible|hidden|none|colour N|colour same");
    if (arg(2) == "colour") return notYet("expect die colour");
    if (arg(2) == "position") return expectDiePosition();
    if (argc() != 3) return usage("expect die visible|hidden|none");
    GameObject* die = app_.scene()->findWithTag("Cube");
    std::string state = "none";
    if (die) {
      auto* r = die->get<engine::MeshRenderer>();
      state = r && r->enabled ? "visible" : "hidden";
    }
    if (arg(2) != "visible" && arg(2) != "hidden" && arg(2) != "none")
      return usage("expect die visible|hidden|none");
    if (state == arg(2)) return {};
    return "expected the die " + arg(2) + ", it is " + state;
  }

 public:
  int line_ = 0;

 private:
  std::ostream& out_;
  bool trace_;
  SimApp app_;
  std::vector<std::string> words_;
  std::vector<bool> quoted_;
  std::map<std::string, size_t> cursors_;
};

}  // namespace

RunTotals Runner::runFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    out_ << "FAIL " << path << ":0: cannot read the file\n";
    return {0, 1};
  }
  std::stringstream buf;
  buf << in.rdbuf();
  return runText(buf.str(), path);
}

RunTotals Runner::runText(const std::string& text, const std::string& fileName) {
  RunTotals totals;
  for (const Case& c : parseScenario(text, fileName)) {
    if (trace_) out_ << "case " << c.name << " (" << fileName << ":" << c.line << ")\n";
    CaseRun run(out_, trace_);
    std::optional<std::pair<int, std::string>> failure;
    for (const Line& line : c.lines) {
      run.line_ = line.number;
      Result r;
      try {
        r = run.run(line);
      } catch (const std::exception& e) {
        r = std::string("the game threw: ") + e.what();
      }
      if (r) {
        failure = {line.number, *r};
        break;
      }
    }
    if (failure) {
      out_ << "FAIL " << fileName << ":" << failure->first << ": " << failure->second << "\n";
      ++totals.failed;
    } else {
      out_ << "PASS " << fileName << ":" << c.line << " " << c.name << "\n";
      ++totals.passed;
    }
  }
  return totals;
}

}  // namespace hilo::sim
