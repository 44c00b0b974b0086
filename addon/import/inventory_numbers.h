// The inventory numbers the lines of an import file have given so far, each with the first
// line that gave it and whether that line's asset was saved. A number is kept by a hash of 32
// bits in a slot of 8 bytes; only the numbers of lines that were not saved (few) are kept whole.
// A match by hash is confirmed: an unsaved line's by its text, a saved line's by the caller,
// since the saved asset holds the number. The number added last waits for its line's end in
// place: marking it saved touches its slot only, with no search and no copy kept of it.
// Numbers compare as the register's column does: trailing blanks do not count.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class KXInventoryNumbers {
 public:
  // The first earlier line with the number; `savedHolds` confirms a saved line whose hash
  // matches (whether the number is a saved asset's).
  std::optional<int> Find(const std::string& number, const std::function<bool()>& savedHolds) const;
  // The line gives the number (not yet saved).
  void Add(const std::string& number, int line);
  // The line that gave the number was saved.
  void MarkSaved(const std::string& number, int line);
  void Clear();

  // The number as it is compared: without its trailing blanks.
  static std::string_view Compared(std::string_view number);
  // The hash of 32 bits a number is kept by (of the number as compared).
  static std::uint32_t HashOf(std::string_view number);

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t line = 0;  // the line, with kSaved when it was saved; 0: free
  };
  static constexpr std::uint32_t kSaved = 0x80000000u;
  static int LineOf(const Slot& slot) { return static_cast<int>(slot.line & ~kSaved); }
  // A hash's first slot, and the slot after a slot (the slots from a hash's first on up to a
  // free one hold every number of that hash).
  std::size_t Home(std::uint32_t hash) const;
  std::size_t After(std::size_t at) const;
  void Grow();
  // The text of an unsaved line's number, as compared.
  const std::string& UnsavedText(int line) const;
  // The number added last, not saved, joins the unsaved numbers kept whole.
  void KeepLastUnsaved();

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  std::unordered_map<std::int32_t, std::string> unsaved_;  // by line, but for the last added
  // The number added last while its line is not saved: its slot and text.
  std::optional<std::size_t> last_at_;
  std::string last_text_;
};
