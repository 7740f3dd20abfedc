/*
 * Runs each case of a scenario text against its own CaseRun, which owns a new SimApp, so one
 * case's app never carries over to the next. runFile reads a file whole and hands it to runText,
 * which splits it with parseScenario, stops a case at its first failing line and counts one pass
 * or failure per case. CaseRun::run passes a line to runVerb with the joined verb table; an empty
 * LineResult means success, a set one holds the message.
 */
#include "sim/Runner.h"

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "engine/Engine.h"
#include "sim/CredentialVerbs.h"
#include "sim/Lookup.h"
#include "sim/SimApp.h"
#include "sim/Verbs.h"

namespace hilo::sim {

namespace {

// Every verb of the format, one table.
const std::vector<Verb>& allVerbs() {
  static const std::vector<Verb> table = [] {
    std::vector<Verb> all;
    for (auto group :
         {setupVerbs(), actingVerbs(), expectVerbs(), backendVerbs(), adVerbs(), credentialVerbs()})
      all.insert(all.end(), group.begin(), group.end());
    return all;
  }();
  return table;
}

class CaseRun {
 public:
  CaseRun(std::ostream& out, bool trace) : out_(out), trace_(trace) {
    // The callback captures this, so a CaseRun must not be moved or copied; runText keeps it as a
    // local for the whole case.
    if (trace_)
      app_.events.trace = [this](const Event& e) {
        out_ << "  [" << timeText() << "] " << (e.warning ? "warning" : e.kind) << ": " << e.text
             << "\n";
      };
  }

  LineResult run(const Line& line) {
    if (!line.error.empty()) return "malformed line: " + line.error;
    words_.clear();
    quoted_.clear();
    for (auto& w : line.words) {
      words_.push_back(w.text);
      quoted_.push_back(w.quoted);
    }
    // Traced before the verb runs, so the line stands above the events it causes and shows the
    // time at which it began.
    if (trace_) {
      out_ << "  [" << timeText() << "] >";
      for (auto& w : traceWords(words_, typesIntoPasswordField())) out_ << " " << w;
      out_ << "\n";
    }
    const Words words{words_, quoted_};
    VerbCall call{app_, words, cursors_, line.number};
    LineResult r = runVerb(allVerbs(), call);
    // Configured values are applied when a scene is built or an object spawns, perhaps long after
    // their config line. The error therefore fails the line that triggered it, and the message
    // names the config line. A failure of the verb itself goes first.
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
    if (words_.size() != 3 || words_[0] != "type" || !app_.scene()) return false;
    const ObjectLookup o = findObject(*app_.scene(), words_[1]);
    auto* input = o.object ? o.object->get<engine::InputField>() : nullptr;
    return input && input->password;
  }

  std::ostream& out_;
  bool trace_;
  SimApp app_;
  std::vector<std::string> words_;
  std::vector<bool> quoted_;
  std::map<std::string, std::size_t> cursors_;
};

}  // namespace

RunTotals Runner::runFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    out_ << "FAIL " << path << ":0: cannot read the file\n";
    // An unreadable file counts as one failed case, so the totals show it.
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
      LineResult r;
      try {
        r = run.run(line);
      } catch (const std::exception& e) {
        // An exception fails only this case; the loop goes on with the next one on a new app.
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
