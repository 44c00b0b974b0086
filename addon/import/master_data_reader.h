// CKXMasterDataReader: the import file, line by line. The file is UTF-16 when it starts with a
// byte-order mark (FF FE little-endian, FE FF big-endian), UTF-8 when it starts with the UTF-8
// byte-order mark (EF BB BF) or holds bytes above 127 that are valid UTF-8 throughout, and
// 8-bit text in which every byte is one character of ISO 8859-1 when none of its bytes above 127
// form UTF-8. A file without a mark whose lines are partly UTF-8 and partly not is refused at
// the opening, naming the first line that is no UTF-8. Lines come out as UTF-8 without their
// line end (LF, or CR LF), each whole: a line of more than 9999 characters is refused.
//
// The file is read through a window of a fixed size, never whole: the opening reads it once to
// decide its encoding, the lines then come from a second read.
//
// Results are plain codes: 0 success, 1 failure. A file whose text cannot be decoded (an odd
// last byte or an unpaired surrogate of UTF-16, a byte sequence that is no UTF-8 in a file
// marked as UTF-8, a NUL character in any encoding) or that holds a line too long fails at that
// line: ReadLine answers 1, logs the line number and marks a read error. GetError names the
// line and the cause, or why the file could not be opened (a folder, mixed encodings).
#pragma once

#include <cstddef>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "addon/import/import_text.h"

class CKXMasterDataReader {
 public:
  static constexpr std::size_t kMaxLineCharacters = 9999;

  explicit CKXMasterDataReader(std::string fileName);
  ~CKXMasterDataReader();
  CKXMasterDataReader(const CKXMasterDataReader&) = delete;
  CKXMasterDataReader& operator=(const CKXMasterDataReader&) = delete;

  // Opens the file and decides its encoding; 1 when it cannot be read (GetError names why when
  // it is a folder or mixes encodings).
  long FileOpen();
  // Closing a closed reader succeeds.
  long FileClose();
  // 1 while more may follow, 0 at the end or with no open file.
  long FileEnde() const;
  // 1 while no read error occurred, 0 after one or with no open file.
  long FileError() const;
  // The next line in `line` (left empty when nothing followed). 1 with no open file, at the end
  // or on a read error; 0 with no line when the end is reached without further data.
  long ReadLine(std::optional<std::string>& line);
  // Lines delivered since construction.
  int GetLineNumber() const { return line_number_; }
  // The encoding the file is read in ("UTF-8", "UTF-16 LE", "UTF-16 BE", "ISO 8859-1").
  const char* GetEncodingName() const;
  // After a refused opening or a read error: the line and the cause; empty otherwise.
  // In English, as the log has it; GetErrorText to be shown in the user's language.
  std::string GetError() const { return error_text_.English(); }
  const KXImportText& GetErrorText() const { return error_text_; }

 private:
  enum class Encoding { kLatin1, kUtf8, kUtf16LE, kUtf16BE };

  std::optional<Encoding> DetectEncoding(std::size_t& mark);
  // Reads the file from its start (after `skip` bytes) into the window; false when it cannot.
  bool Rewind(std::size_t skip);
  // Makes at least `bytes` bytes from the position on available in the window, unless the file
  // ends before; gives how many are.
  std::size_t Available(std::size_t bytes);
  bool NextUtf8Character(char32_t& character, bool& invalid);

  // The next character (a code point) at the position; false at the end. Sets `invalid` for a
  // character that cannot be decoded.
  bool NextCharacter(char32_t& character, bool& invalid);
  // Passes over the bytes from the position to the window's end that are each a character of
  // its own in the file's encoding, neither NUL nor a line end (ASCII in UTF-8 and ISO 8859-1),
  // and gives them; empty when the next character needs NextCharacter. Valid until the window
  // moves.
  std::string_view TakeAsciiRun();

  std::string file_name_;
  bool open_ = false;
  bool at_end_ = false;
  bool error_ = false;
  Encoding encoding_ = Encoding::kLatin1;
  std::ifstream in_;
  std::string window_;        // the bytes read and not yet passed, from the position on
  std::size_t position_ = 0;  // in the window
  int line_number_ = 0;
  KXImportText error_text_;
};
