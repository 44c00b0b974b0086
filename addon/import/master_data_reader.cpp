#include "addon/import/master_data_reader.h"

#include <fstream>
#include <iterator>
#include <utility>

#include "addon/base/common.h"
#include "framework/log.h"

namespace {

// What an undecodable character reads as (never a NUL).
constexpr char32_t kReplacement = 0xFFFD;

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

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the UTF-8 sequence at `at`: its length, 0 when it is none (overlong forms,
// surrogates and values beyond U+10FFFF included).
std::size_t DecodeUtf8(const std::string& text, std::size_t at, char32_t& character) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if (lead < 0x80) return character = lead, 1;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if (!IsContinuation(byte)) return 0;
    value = value << 6 | (byte & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  character = value;
  return length;
}

// Whether the text holds a byte above 127 and is valid UTF-8 from the position on.
bool LooksLikeUtf8(const std::string& text, std::size_t from) {
  bool above127 = false;
  for (std::size_t at = from; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    char32_t character = 0;
    const std::size_t length = DecodeUtf8(text, at, character);
    if (length == 0) return false;
    above127 = true;
    at += length;
  }
  return above127;
}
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
  encoding_ = DetectEncoding();
  open_ = true;
  at_end_ = false;
  error_ = false;
  error_text_.clear();
  return scope.SetReturnValue(0);
}

// The encoding by the byte-order mark or the bytes, the position after the mark.
CKXMasterDataReader::Encoding CKXMasterDataReader::DetectEncoding() {
  const auto byteAt = [this](std::size_t at) {
    return at < content_.size() ? static_cast<unsigned char>(content_[at]) : 0;
  };
  if (byteAt(0) == 0xFF && byteAt(1) == 0xFE) return position_ = 2, Encoding::kUtf16LE;
  if (byteAt(0) == 0xFE && byteAt(1) == 0xFF) return position_ = 2, Encoding::kUtf16BE;
  if (byteAt(0) == 0xEF && byteAt(1) == 0xBB && byteAt(2) == 0xBF) {
    return position_ = 3, Encoding::kUtf8;
  }
  return LooksLikeUtf8(content_, 0) ? Encoding::kUtf8 : Encoding::kLatin1;
}

const char* CKXMasterDataReader::GetEncodingName() const {
  switch (encoding_) {
    case Encoding::kUtf8:
      return "UTF-8";
    case Encoding::kUtf16LE:
      return "UTF-16 LE";
    case Encoding::kUtf16BE:
      return "UTF-16 BE";
    case Encoding::kLatin1:
      break;
  }
  return "ISO 8859-1";
}

bool CKXMasterDataReader::NextUtf8Character(char32_t& character, bool& invalid) {
  if (position_ >= content_.size()) return false;
  const std::size_t length = DecodeUtf8(content_, position_, character);
  if (length == 0) {
    ++position_;
    character = kReplacement;
    invalid = true;
    return true;
  }
  position_ += length;
  if (character == '\r' && position_ < content_.size() && content_[position_] == '\n') {
    character = '\n';
    ++position_;
  }
  invalid = character == 0;
  return true;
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
  if (encoding_ == Encoding::kUtf8) return NextUtf8Character(character, invalid);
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
    character = kReplacement;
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
    character = kReplacement;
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
      error_text_ = "Line " + std::to_string(line_number_ + 1) +
                    (character == 0
                         ? " holds a NUL character"
                         : " holds bytes that are no " + std::string(GetEncodingName()) + " text") +
                    " (the file is read as " + GetEncodingName() + ")";
      scope.LogError("%s; the file is refused.", error_text_);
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
