// Scripted input for tests and benchmarks, one step a line. The steps are a table
// (app/ScriptSteps.cpp): each entry gives the step's word, its usage (shown when a line is
// malformed), how its line is read and what it does in a frame. Game time passes only while the
// window is in front; time away is on the device clock (app/DeviceClock.h).
//   wait S               let S seconds of game time pass
//   waitfor NAME [S]     until the object NAME is drawn (fails after S game seconds, default 10)
//   waittext NAME TEXT [S]  until the text NAME reads TEXT, one word (fails after S game
//                        seconds, default 10)
//   settle [S]           until every server request made so far has its answer handled (fails
//                        after S game seconds, default 30): what a test reads of the server next
//                        is then in
//   click NAME           press and release the pointer at the centre of NAME's drawn rectangle
//   clickif NAME         the same when NAME is drawn, nothing otherwise
//   scroll NAME N        turn the mouse wheel N notches down (negative: up) over NAME
//   away S               minimise the window while S seconds pass on the device clock, then
//                        restore it (the player leaves for another app and comes back)
//   outside S [T]        until another window takes the focus, then S seconds pass on the device
//                        clock and "time outside passed" is logged, then until the window is in
//                        front again (each wait fails after T wall-clock seconds, default 60): the
//                        player in the page another program opened
//   key escape|space|tab|backspace   that key, down for one frame (tab: the next input field)
//   type TEXT            type the rest of the line into the field that has the keyboard
//   paste TEXT           put the rest of the line on the clipboard and press Ctrl+V
//   screenshot PATH      save the next drawn frame as a PNG
//   quit                 close the window
// On a stepped device clock the seconds away pass at once; on the real one they are waited out.
// Blank lines and lines starting with # are skipped. Clicks and keys go through the window's
// event queue, the same path as the player's own input.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hilo::app {

class ScriptRunner;
struct StepVerb;

struct Step {
  const StepVerb* verb = nullptr;
  std::string arg;        // an object name, a text, a file or a key
  std::string text;       // waittext: what the text must read
  double seconds = 0;     // a wait, a bound or a time away
  double bound = 0;       // outside: the wall-clock bound of each of its waits
  double notches = 0;     // scroll: wheel notches, down when positive
  bool optional = false;  // clickif: no failure when the object is not drawn
  int line = 0;
};

// What a step's run in one frame leads to.
enum class StepFlow {
  Again,      // not done: the same step in the next frame
  Next,       // done: the next step in this frame
  NextFrame,  // done: the next step in the next frame (what it sent belongs to this frame)
  Failed,
};

struct StepResult {
  StepFlow flow = StepFlow::Next;
  std::string why;  // of a failure
};

// A line's words after the step's own, and the rest of the line after it (for texts).
struct StepLine {
  std::vector<std::string> words;
  std::string rest;
};

struct StepVerb {
  std::string_view word;
  std::string_view usage;
  // Fills the step from its line; false when the line does not fit the usage.
  bool (*read)(Step&, const StepLine&);
  StepResult (*run)(ScriptRunner&, const Step&);
};

std::span<const StepVerb> scriptSteps();

// False with a message naming the line when a step cannot be read.
bool parseScript(const std::string& text, std::vector<Step>& steps, std::string& error);

}  // namespace hilo::app
