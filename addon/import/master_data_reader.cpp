#include "addon/import/master_data_reader.h"

#include <fstream>
#include <iterator>
#include <utility>

#include "addon/base/common.h"
#include "framework/log.h"

namespace {

void AppendUtf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (c >> 18));
    text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

CKXMasterDataReader::CKXMasterDataReader(std::string fileName) : file_name_(std::move(fileName)) {}

CKXMasterDataReader::~CKXMasterDataReader() { FileClose(); }

long CKXMasterDataReader::FileOpen() {
  CLogBase<CReturnValue<long>> scope("CKXMasterDataReader::FileOpen", GetLogContext(), false, 0);
  FileClose();
  std::ifstream in(file_name_, std::ios::binary);
  if (!in) return scope.SetReturnValue(1);
  content_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    content_.clear();
    return scope.SetReturnValue(1);
  }
  position_ = 0;
  encoding_ = Encoding::kLatin1;
  if (content_.size() >= 2) {
    const auto first = static_cast<unsigned char>(content_[0]);
    const auto second = static_cast<unsigned char>(content_[1]);
    if (first == 0xFF && second == 0xFE) encoding_ = Encoding::kUtf16LE;
    if (first == 0xFE && second == 0xFF) encoding_ = Encoding::kUtf16BE;
    if (encoding_ != Encoding::kLatin1) position_ = 2;
  }
  open_ = true;
  at_end_ = false;
  error_ = false;
  return scope.SetReturnValue(0);
}

long CKXMasterDataReader::FileClose() {
  open_ = false;
  content_.clear();
  content_.shrink_to_fit();
  position_ = 0;
  return 0;
}

long CKXMasterDataReader::FileEnde() const { return open_ && !at_end_ ? 1 : 0; }

long CKXMasterDataReader::FileError() const { return open_ && !error_ ? 1 : 0; }

bool CKXMasterDataReader::NextCharacter(char32_t& character, bool& invalid) {
  invalid = false;
  if (encoding_ == Encoding::kLatin1) {
    if (position_ >= content_.size()) return false;
    character = static_cast<unsigned char>(content_[position_++]);
    // Text mode: CR LF reads as LF.
    if (character == '\r' && position_ < content_.size() && content_[position_] == '\n') {
      character = '\n';
      ++position_;
    }
    invalid = character == 0;
    return true;
  }
  const auto unitAt = [this](std::size_t at) -> char32_t {
    const auto a = static_cast<unsigned char>(content_[at]);
    const auto b = static_cast<unsigned char>(content_[at + 1]);
    return encoding_ == Encoding::kUtf16LE ? (b << 8 | a) : (a << 8 | b);
  };
  const std::size_t left = content_.size() - position_;
  if (left == 0) return false;
  if (left == 1) {  // an odd last byte
    ++position_;
    invalid = true;
    return true;
  }
  const char32_t unit = unitAt(position_);
  position_ += 2;
  if (IsHighSurrogate(unit)) {
    if (content_.size() - position_ >= 2 && IsLowSurrogate(unitAt(position_))) {
      character = 0x10000 + ((unit - 0xD800) << 10) + (unitAt(position_) - 0xDC00);
      position_ += 2;
      return true;
    }
    invalid = true;
    return true;
  }
  character = unit;
  invalid = unit == 0 || IsLowSurrogate(unit);
  return true;
}

long CKXMasterDataReader::ReadLine(std::optional<std::string>& line) {
  CLogBase<CReturnValue<long>> scope("CKXMasterDataReader::ReadLine", GetLogContext(), false, 0);
  line.reset();
  if (!open_ || FileEnde() == 0 || error_) return scope.SetReturnValue(1);
  std::string text;
  std::size_t characters = 0;
  bool endOfLine = false;
  bool lastWasCarriageReturn = false;
  while (characters < kMaxLineCharacters) {
    char32_t character = 0;
    bool invalid = false;
    if (!NextCharacter(character, invalid)) {
      at_end_ = true;
      break;
    }
    if (invalid) {
      error_ = true;
      scope.LogError("Invalid character in line %d of the import file; the file is refused.",
                     line_number_ + 1);
      return scope.SetReturnValue(1);
    }
    ++characters;
    if (character == '\n') {
      endOfLine = true;
      break;
    }
    lastWasCarriageReturn = character == '\r';
    AppendUtf8(text, character);
  }
  if (characters == 0) return scope.SetReturnValue(0);
  if (endOfLine && lastWasCarriageReturn) text.pop_back();
  ++line_number_;
  line = std::move(text);
  return scope.SetReturnValue(0);
}
