#include "addon/import/inventory_numbers.h"

#include <algorithm>
#include <string_view>

std::size_t KXInventoryNumbers::Home(std::uint32_t hash) const {
  // The size is a power of two, so the mask works as a modulo. With no slots it would let any
  // index through, hence the empty checks in Find and MarkSaved.
  return static_cast<std::size_t>(hash) & (slots_.size() - 1);
}

std::size_t KXInventoryNumbers::After(std::size_t at) const {
  return (at + 1) & (slots_.size() - 1);
}

std::string_view KXInventoryNumbers::Compared(std::string_view number) {
  while (!number.empty() && number.back() == ' ') number.remove_suffix(1);
  return number;
}

std::uint32_t KXInventoryNumbers::HashOf(std::string_view number) {
  const std::uint64_t hash = std::hash<std::string_view>()(Compared(number));
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

std::optional<int> KXInventoryNumbers::Find(const std::string& number,
                                            const std::function<bool()>& savedHolds) const {
  if (slots_.empty()) return std::nullopt;
  const std::uint32_t hash = HashOf(number);
  for (std::size_t at = Home(hash); slots_[at].line != 0; at = After(at)) {
    const Slot& slot = slots_[at];
    if (slot.hash != hash) continue;
    const bool saved = (slot.line & kSaved) != 0;
    if (saved ? savedHolds() : UnsavedText(LineOf(slot)) == Compared(number)) return LineOf(slot);
  }
  return std::nullopt;
}

const std::string& KXInventoryNumbers::UnsavedText(int line) const {
  // The number added last is not in unsaved_ yet, so at() would throw for its line.
  if (last_at_ && LineOf(slots_[*last_at_]) == line) return last_text_;
  return unsaved_.at(line);
}

void KXInventoryNumbers::KeepLastUnsaved() {
  if (!last_at_) return;
  unsaved_.emplace(LineOf(slots_[*last_at_]), last_text_);
  last_at_.reset();
}

void KXInventoryNumbers::Add(const std::string& number, int line) {
  // last_at_ is an index into slots_, so the pending number must be settled before Grow moves the
  // slots.
  KeepLastUnsaved();
  // At most half of the slots are in use, so every probe loop meets a free one: with 64 slots the
  // 33rd number grows the table to 128.
  if ((used_ + 1) * 2 > slots_.size()) Grow();
  const std::uint32_t hash = HashOf(number);
  std::size_t at = Home(hash);
  while (slots_[at].line != 0) at = After(at);
  slots_[at] = Slot{hash, static_cast<std::uint32_t>(line)};
  ++used_;
  last_at_ = at;
  last_text_ = Compared(number);
}

void KXInventoryNumbers::MarkSaved(const std::string& number, int line) {
  if (last_at_ && slots_[*last_at_].line == static_cast<std::uint32_t>(line)) {
    slots_[*last_at_].line |= kSaved;
    last_at_.reset();
    return;
  }
  if (slots_.empty()) return;
  for (std::size_t at = Home(HashOf(number)); slots_[at].line != 0; at = After(at)) {
    // The line decides the match, as different numbers can share a run of slots.
    if (slots_[at].line != static_cast<std::uint32_t>(line)) continue;
    slots_[at].line |= kSaved;
    unsaved_.erase(line);
    return;
  }
}

void KXInventoryNumbers::Grow() {
  std::vector<Slot> old(std::max<std::size_t>(64, slots_.size() * 2));
  old.swap(slots_);
  for (const Slot& slot : old) {
    if (slot.line == 0) continue;
    std::size_t at = Home(slot.hash);
    while (slots_[at].line != 0) at = After(at);
    slots_[at] = slot;
  }
}

void KXInventoryNumbers::Clear() {
  slots_.clear();
  slots_.shrink_to_fit();
  used_ = 0;
  unsaved_.clear();
  last_at_.reset();
  last_text_.clear();
}
