// Scripted input for tests and benchmarks, one step a line:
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
//   away S               minimise the window for S wall-clock seconds, then restore it (the
//                        player leaves the game for another app and comes back)
//   key escape|space|tab|backspace   that key, down for one frame (tab: the next input field)
//   type TEXT            type the rest of the line into the field that has the keyboard
//   paste TEXT           put the rest of the line on the clipboard and press Ctrl+V
//   screenshot PATH      save the next drawn frame as a PNG
//   quit                 close the window
// Blank lines and lines starting with # are skipped. Clicks and keys go through the window's
// event queue, the same path as the player's own input.
#pragma once

#include <string>
#include <vector>

namespace hilo::app {

struct Step {
  enum class Kind {
    Wait,
    WaitFor,
    WaitText,
    Settle,
    Click,
    Scroll,
    Away,
    Key,
    Type,
    Paste,
    Screenshot,
    Quit
  };
  Kind kind = Kind::Wait;
  std::string arg;
  std::string text;  // waittext: what the text must read
  double seconds = 0;
  double notches = 0;     // scroll: wheel notches, down when positive
  bool optional = false;  // clickif: no failure when the object is not drawn
  int line = 0;
};

// False with a message naming the line when a step cannot be read.
bool parseScript(const std::string& text, std::vector<Step>& steps, std::string& error);

}  // namespace hilo::app
