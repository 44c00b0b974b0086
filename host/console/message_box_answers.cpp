/*
 * Pairs message boxes with answers queued in advance and describes boxes as text. Add appends to
 * the queue and Take consumes from its front, so answers must be added in the order their boxes
 * will come. A mismatch is returned as a failure with button 0, not thrown; TakeUnused empties the
 * queue at the end.
 */
#include "host/console/message_box_answers.h"

#include <algorithm>
#include <utility>

namespace host::console {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::vector<int> OfferedButtons(const BoxRequest& box) {
  std::vector<int> buttons;
  // Numbers are positions, not a running count: the texts "Yes", "" and "Cancel" offer 1 and 3.
  for (int b = 1; b <= 3; ++b) {
    if (!box.buttons[b - 1].empty()) buttons.push_back(b);
  }
  if (buttons.empty()) buttons.push_back(1);
  return buttons;
}

std::string ButtonText(const BoxRequest& box, int button) {
  if (button < 1 || button > 3) return {};
  const std::string& text = box.buttons[button - 1];
  // "OK" stands in only when no button has a text; an empty first button beside a named second one
  // stays empty.
  if (text.empty() && OfferedButtons(box) == std::vector<int>{1} && button == 1) return "OK";
  return text;
}

std::vector<std::string> DescribeBox(const BoxRequest& box) {
  std::string choices;
  for (int b : OfferedButtons(box)) {
    if (!choices.empty()) choices += "  ";
    choices += "[" + std::to_string(b) + "] " + ButtonText(box, b);
  }
  choices += "  (default " + std::to_string(box.default_button) + ")";
  return {"message box: " + Quoted(box.text), choices};
}

void MessageBoxAnswers::Add(PreAnswer answer) { answers_.push_back(std::move(answer)); }

BoxOutcome MessageBoxAnswers::Take(const BoxRequest& box) {
  // Drops optional answers until one's text is a prefix of the box text; one without text fits any
  // box. Dropped answers are gone, even if their box comes later.
  while (!answers_.empty() && answers_.front().maybe &&
         box.text.rfind(answers_.front().text.value_or(""), 0) != 0) {
    answers_.pop_front();
  }
  if (answers_.empty()) return {0, "unexpected message box: " + Quoted(box.text), {}};
  const PreAnswer answer = answers_.front();
  // Removed before the checks, so an answer that does not fit is used up as well and the next box
  // gets the next answer.
  answers_.pop_front();
  if (answer.text && !answer.maybe && *answer.text != box.text) {
    return {0, "message box text: expected " + Quoted(*answer.text) + ", got " + Quoted(box.text),
            answer.where};
  }
  // Button 0 is resolved first, so a default button the box does not offer fails too.
  const int button = answer.button == 0 ? box.default_button : answer.button;
  const std::vector<int> offered = OfferedButtons(box);
  if (std::find(offered.begin(), offered.end(), button) == offered.end()) {
    return {0, "message box " + Quoted(box.text) + " has no button " + std::to_string(button),
            answer.where};
  }
  return {button, std::nullopt, {}};
}

std::vector<PreAnswer> MessageBoxAnswers::TakeUnused() {
  std::vector<PreAnswer> unused;
  for (PreAnswer& answer : answers_)
    if (!answer.maybe) unused.push_back(std::move(answer));
  // Clears out the moved-from answers and the optional ones left in the queue.
  answers_.clear();
  return unused;
}

}  // namespace host::console
