#include "framework/text_cut.h"

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Bytes a character starting with this lead byte spans (1 for a byte that starts none).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  return 1;
}

// Bytes of the character at `at`: its lead byte's length, as far as continuation bytes follow.
std::size_t CharacterBytes(std::string_view text, std::size_t at) {
  const std::size_t wanted = SequenceLength(static_cast<unsigned char>(text[at]));
  std::size_t length = 1;
  while (length < wanted && at + length < text.size() &&
         IsContinuation(static_cast<unsigned char>(text[at + length]))) {
    ++length;
  }
  return length;
}

}  // namespace

std::string CutToCharacters(std::string_view text, std::size_t characters) {
  std::size_t at = 0;
  for (std::size_t count = 0; count < characters && at < text.size(); ++count) {
    at += CharacterBytes(text, at);
  }
  return std::string(text.substr(0, at));
}

std::size_t CountCharacters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += CharacterBytes(text, at)) ++count;
  return count;
}
