// Cutting a UTF-8 text to a number of characters (code points), never inside the byte
// sequence of one character. The host counts a field's size in characters and refuses a text
// that is longer, so texts are cut by characters before they are written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The first `characters` characters of the text, all of it when it is not longer. Bytes that
// are no valid UTF-8 count as one character each; a sequence cut short at the text's end is
// kept whole.
std::string CutToCharacters(std::string_view text, std::size_t characters);

// The number of characters of a UTF-8 text, counted as CutToCharacters counts them.
std::size_t CountCharacters(std::string_view text);
