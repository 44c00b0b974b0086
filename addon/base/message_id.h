// The ids of the string-table texts the add-on shows (addon/resources/strings/*.txt): messages
// in the status bar and in boxes, questions, buttons, captions and progress texts. Each folder
// names the ids its code uses in one header (addon/base/messages.h those several folders share,
// <subject>_messages.h in the folder for its own and its forms' ones), as one list X(name, id)
// that declares the constants in namespace kxmsg and an array of names and ids that the tests
// check against the tables. A name says what the text says; a text the table holds under several
// ids carries the subject of its id's block in its name (kAcquisitionEnterDocumentDate,
// kRetirementEnterDocumentDate).
#pragma once

// A text's id; it converts to the number the string-table lookups and the status bar take.
class KXMessageId {
 public:
  constexpr explicit KXMessageId(long id) : id_(id) {}
  constexpr operator long() const { return id_; }  // NOLINT: used wherever an id is taken

 private:
  long id_;
};

// One entry of a header's list, for the tests.
struct KXNamedMessageId {
  const char* name;
  long id;
};

#define KX_DECLARE_MESSAGE_ID(name, id) inline constexpr KXMessageId name{id};
#define KX_LIST_MESSAGE_ID(name, id) KXNamedMessageId{#name, id},
