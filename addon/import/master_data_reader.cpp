/*
 * Turns a text file into UTF-8 lines. FileOpen settles the encoding by the byte-order mark or a
 * pass over the bytes, and Rewind then puts the stream behind the mark for the line pass. In both
 * passes Available loads the window, and the decoders look only at window_ from position_ on.
 * ReadLine takes plain ASCII in runs from TakeAsciiRun and leaves every other character to
 * NextCharacter, which decodes by encoding_. The flags open_, at_end_ and error_ decide whether
 * ReadLine may go on, and a refusal leaves its text in error_text_.
 */
#include "addon/import/master_data_reader.h"

#include <filesystem>
#include <fstream>
#include <utility>

#include "addon/base/common.h"
#include "addon/import/import_messages.h"
#include "framework/log.h"

namespace {

// What an undecodable character reads as (never a NUL).
constexpr char32_t kReplacement = 0xFFFD;
// The bytes the reader reads from the file at a time.
constexpr std::size_t kWindowBytes = 64 * 1024;
// The most bytes one character takes (UTF-8; a UTF-16 surrogate pair).
constexpr std::size_t kCharacterBytes = 4;

// Splits the code point into groups of six bits from the low end; the lead byte's high bits tell
// the length. U+00E4 falls in the second range: 0xC0 | 3 gives C3, 0x80 | 0x24 gives A4.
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
  // A sequence cut off by the end of the text is none. Callers therefore need up to four bytes in
  // the window, or a character at the window's edge would count as invalid.
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if (!IsContinuation(byte)) return 0;
    value = value << 6 | (byte & 0x3F);
  }
  // Each length has a smallest value it may carry. C0 80 decodes to 0, below 0x80, and is refused
  // as overlong, so a NUL cannot slip in as two bytes.
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  character = value;
  return length;
}

bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

CKXMasterDataReader::CKXMasterDataReader(std::string fileName) : file_name_(std::move(fileName)) {}

CKXMasterDataReader::~CKXMasterDataReader() { FileClose(); }

long CKXMasterDataReader::FileOpen() {
  CLogBase<CReturnValue<long>> scope("CKXMasterDataReader::FileOpen", GetLogContext(), false, 0);
  // Resets stream and window, so the same reader can be opened again. line_number_ is left alone
  // and goes on counting across openings.
  FileClose();
  error_text_ = {};
  std::error_code ignored;
  if (std::filesystem::is_directory(file_name_, ignored)) {
    error_text_ = KXImportText(kxmsg::kFileIsFolder, {file_name_});
    scope.LogError("%s; the file is refused.", error_text_.English());
    return scope.SetReturnValue(1);
  }
  in_.open(file_name_, std::ios::binary);
  // This failure leaves error_text_ empty; the caller has to supply its own wording for a file
  // that cannot be opened.
  if (!in_) return scope.SetReturnValue(1);
  std::size_t mark = 0;
  const std::optional<Encoding> encoding = DetectEncoding(mark);
  // Detection may have read to the end of the file, so the rewind is needed before any line is
  // read. A broken stream is handled before the encoding result, which would rest on partial data.
  if (in_.bad() || !Rewind(mark)) {
    FileClose();
    return scope.SetReturnValue(1);
  }
  if (!encoding) {
    FileClose();
    scope.LogError("%s; the file is refused.", error_text_.English());
    return scope.SetReturnValue(1);
  }
  encoding_ = *encoding;
  open_ = true;
  at_end_ = false;
  error_ = false;
  return scope.SetReturnValue(0);
}

bool CKXMasterDataReader::Rewind(std::size_t skip) {
  // The end-of-file state left by detection has to go first, as a read or seek on a failed stream
  // does nothing. The window is dropped because its bytes belong to the old file position.
  in_.clear();
  in_.seekg(static_cast<std::streamoff>(skip));
  window_.clear();
  position_ = 0;
  return !in_.fail();
}

std::size_t CKXMasterDataReader::Available(std::size_t bytes) {
  // Bytes not yet passed are moved to the front and the next block is put behind them, so a
  // character split between two blocks becomes contiguous. This moves the buffer: a view from
  // TakeAsciiRun is invalid afterwards.
  if (window_.size() - position_ < bytes && in_.good()) {
    window_.erase(0, position_);
    position_ = 0;
    const std::size_t kept = window_.size();
    window_.resize(kept + kWindowBytes);
    in_.read(window_.data() + kept, static_cast<std::streamsize>(kWindowBytes));
    // The last block is usually short; cutting to gcount keeps the padding of resize from being
    // read as NUL characters.
    window_.resize(kept + static_cast<std::size_t>(in_.gcount()));
  }
  return window_.size() - position_;
}

// The encoding by the byte-order mark or the bytes, `mark` the length of the mark. Without a
// mark the whole file is one encoding: UTF-8 when its bytes above 127 are UTF-8 throughout,
// ISO 8859-1 when none of them form UTF-8; a file with both is refused (none, with the error).
std::optional<CKXMasterDataReader::Encoding> CKXMasterDataReader::DetectEncoding(
    std::size_t& mark) {
  Available(3);
  const auto byteAt = [this](std::size_t at) {
    return at < window_.size() ? static_cast<unsigned char>(window_[at]) : 0;
  };
  if (byteAt(0) == 0xFF && byteAt(1) == 0xFE) return mark = 2, Encoding::kUtf16LE;
  if (byteAt(0) == 0xFE && byteAt(1) == 0xFF) return mark = 2, Encoding::kUtf16BE;
  if (byteAt(0) == 0xEF && byteAt(1) == 0xBB && byteAt(2) == 0xBF) return mark = 3, Encoding::kUtf8;
  // Whether a sequence of more than one byte is valid UTF-8, and the line of the first byte
  // above 127 that is no UTF-8.
  bool multibyte = false;
  int line = 1;
  int firstInvalidLine = 0;
  while (Available(kCharacterBytes) > 0) {
    const auto byte = static_cast<unsigned char>(window_[position_]);
    if (byte < 0x80) {
      if (byte == '\n') ++line;
      ++position_;
      continue;
    }
    char32_t character = 0;
    const std::size_t length = DecodeUtf8(window_, position_, character);
    if (length == 0) {
      if (firstInvalidLine == 0) firstInvalidLine = line;
      // Passes over one byte only, so that a valid sequence starting right behind it is still
      // recognised and a mix of encodings is noticed.
      ++position_;
      continue;
    }
    multibyte = true;
    position_ += length;
  }
  // A file of pure ASCII ends as ISO 8859-1, which reads those bytes exactly as UTF-8 would.
  if (firstInvalidLine == 0) return multibyte ? Encoding::kUtf8 : Encoding::kLatin1;
  if (!multibyte) return Encoding::kLatin1;
  error_text_ = KXImportText(kxmsg::kFileMixesEncodings, {std::to_string(firstInvalidLine)});
  return std::nullopt;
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
  if (Available(kCharacterBytes) == 0) return false;
  const std::size_t length = DecodeUtf8(window_, position_, character);
  if (length == 0) {
    ++position_;
    character = kReplacement;
    invalid = true;
    return true;
  }
  position_ += length;
  // A NUL is decoded properly but marked invalid with its value kept at 0. ReadLine tells it by
  // that value from undecodable bytes, which carry kReplacement.
  invalid = character == 0;
  return true;
}

long CKXMasterDataReader::FileClose() {
  open_ = false;
  if (in_.is_open()) in_.close();
  in_.clear();
  window_.clear();
  window_.shrink_to_fit();
  position_ = 0;
  return 0;
}

long CKXMasterDataReader::FileEnde() const { return open_ && !at_end_ ? 1 : 0; }

long CKXMasterDataReader::FileError() const { return open_ && !error_ ? 1 : 0; }

bool CKXMasterDataReader::NextCharacter(char32_t& character, bool& invalid) {
  invalid = false;
  if (encoding_ == Encoding::kUtf8) return NextUtf8Character(character, invalid);
  if (encoding_ == Encoding::kLatin1) {
    if (Available(1) == 0) return false;
    character = static_cast<unsigned char>(window_[position_++]);
    invalid = character == 0;
    return true;
  }
  const auto unitAt = [this](std::size_t at) -> char32_t {
    const auto a = static_cast<unsigned char>(window_[at]);
    const auto b = static_cast<unsigned char>(window_[at + 1]);
    return encoding_ == Encoding::kUtf16LE ? (b << 8 | a) : (a << 8 | b);
  };
  // Asks for four bytes although a unit has two, so that both halves of a surrogate pair are in
  // the window when the first one is read.
  const std::size_t left = Available(kCharacterBytes);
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
    if (window_.size() - position_ >= 2 && IsLowSurrogate(unitAt(position_))) {
      // Joins ten bits from each half. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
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

std::string_view CKXMasterDataReader::TakeAsciiRun() {
  if (encoding_ != Encoding::kUtf8 && encoding_ != Encoding::kLatin1) return {};
  // Loads nothing itself: at the window's end the run is empty, and the NextCharacter call that
  // follows in ReadLine refills the window.
  const std::size_t start = position_;
  for (; position_ < window_.size(); ++position_) {
    const auto byte = static_cast<unsigned char>(window_[position_]);
    if (byte == 0 || byte >= 0x80 || byte == '\n' || byte == '\r') break;
  }
  return std::string_view(window_).substr(start, position_ - start);
}

long CKXMasterDataReader::ReadLine(std::optional<std::string>& line) {
  CLogBase<CReturnValue<long>> scope("CKXMasterDataReader::ReadLine", GetLogContext(), false, 0);
  line.reset();
  if (!open_ || FileEnde() == 0 || error_) return scope.SetReturnValue(1);
  const auto refuse = [&](const KXImportText& text) {
    error_ = true;
    error_text_ = text;
    scope.LogError("%s; the file is refused.", error_text_.English());
    return scope.SetReturnValue(1);
  };
  std::string text;
  // The characters of the line, its end not counted; the text keeps the first kMax of them.
  std::size_t characters = 0;
  bool readAny = false;
  bool endOfLine = false;
  bool lastWasCarriageReturn = false;
  for (;;) {
    if (const std::string_view run = TakeAsciiRun(); !run.empty()) {
      readAny = true;
      lastWasCarriageReturn = false;
      // The length test also guards the subtraction, which is unsigned. The characters beyond the
      // limit are counted but not kept, so an overlong line does not grow the text.
      if (characters < kMaxLineCharacters)
        text.append(run.substr(0, kMaxLineCharacters - characters));
      characters += run.size();
      continue;
    }
    char32_t character = 0;
    bool invalid = false;
    if (!NextCharacter(character, invalid)) {
      // The end is noticed only by a read that finds nothing. A last line without a line feed is
      // still delivered; after a final line feed one more call is needed, which succeeds without a
      // line.
      at_end_ = true;
      break;
    }
    readAny = true;
    if (invalid) {
      const std::string line = std::to_string(line_number_ + 1);
      return refuse(character == 0 ? KXImportText(kxmsg::kLineHoldsNul, {line, GetEncodingName()})
                                   : KXImportText(kxmsg::kLineHoldsForeignBytes,
                                                  {line, GetEncodingName(), GetEncodingName()}));
    }
    if (character == '\n') {
      endOfLine = true;
      break;
    }
    // A carriage return directly before the line feed belongs to the line end.
    lastWasCarriageReturn = character == '\r';
    if (++characters <= kMaxLineCharacters) AppendUtf8(text, character);
  }
  if (!readAny) return scope.SetReturnValue(0);
  if (endOfLine && lastWasCarriageReturn) {
    // The carriage return belongs to the line end; the text holds it when it came in time.
    --characters;
    // With the carriage return as character 9999 the text holds it, the count drops to 9998 and it
    // is removed. As character 10000 it was never appended, the count drops to 9999 and the text
    // stays as it is.
    if (characters < kMaxLineCharacters) text.pop_back();
  }
  // Tested only after the whole line was passed, so the message can give its real length. An empty
  // line is no special case: its line feed set readAny, and it comes out as an empty string.
  if (characters > kMaxLineCharacters) {
    return refuse(KXImportText(kxmsg::kLineTooLong,
                               {std::to_string(line_number_ + 1), std::to_string(characters),
                                std::to_string(kMaxLineCharacters)}));
  }
  ++line_number_;
  line = std::move(text);
  return scope.SetReturnValue(0);
}
