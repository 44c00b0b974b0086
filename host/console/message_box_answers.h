// Message boxes as the console sees them, and the answers a script gives in advance.
#pragma once

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace host::console {

struct BoxRequest {
  std::string text;
  int default_button = 1;              // 1-based
  std::array<std::string, 3> buttons;  // an empty text drops the button
};

// The button numbers the box offers (a box without any button text offers an "OK" as 1).
std::vector<int> OfferedButtons(const BoxRequest& box);
std::string ButtonText(const BoxRequest& box, int button);
// The box as text lines: its text, then "[1] Yes  [2] No  (default 1)".
std::vector<std::string> DescribeBox(const BoxRequest& box);

struct PreAnswer {
  int button = 0;                   // 0 = default button
  std::optional<std::string> text;  // the box text it must come with, when given
  std::string where;                // where the script gave it
  bool maybe = false;  // the box may not come: its text starts with `text`; unused, it is dropped
};

struct BoxOutcome {
  int button = 0;
  std::optional<std::string> failure;  // the script did not expect this box (or this text)
  std::string where;  // the line of the answer that does not fit ("" when there was none)
};

// Answers are used in the order given, one per box; an answer for a box that may come is passed
// over by a box of another text.
class MessageBoxAnswers {
 public:
  void Add(PreAnswer answer);
  bool empty() const { return answers_.empty(); }
  // The next answer for the box; without one, or when its text or button does not fit, a
  // failure (the box is then closed: button 0).
  BoxOutcome Take(const BoxRequest& box);
  // Removes and returns the answers no box used (those for a box that may come are dropped).
  std::vector<PreAnswer> TakeUnused();

 private:
  std::deque<PreAnswer> answers_;
};

}  // namespace host::console
