// Placeholder maps of form and menu XML: a resource symbol and the number it stands for.
//
// The number is at once the host uid of an item (its decimal text), the string-table id of
// its caption, the host id of a menu symbol and the string id of a valid value. A map may
// hold two symbols with one number. It ends with the closing entry (empty symbol, number
// XMLMAP_END); entries after it are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct XMLMAP {
  std::string symbol;
  std::uint32_t id = 0;
  std::string text;  // second text; empty in every map of the add-on
};

constexpr std::uint32_t XMLMAP_END = 0xFFFFFFFFu;

using XMLMAPVECTOR = std::vector<XMLMAP>;

// The closing entry.
inline XMLMAP XmlMapEnd() { return XMLMAP{std::string(), XMLMAP_END, std::string()}; }

// The entry of a symbol (exact, case-sensitive), or null; the search stops at the closing
// entry.
const XMLMAP* FindXmlMapSymbol(const XMLMAPVECTOR& map, std::string_view symbol);
// The first entry of a number, or null.
const XMLMAP* FindXmlMapId(const XMLMAPVECTOR& map, std::uint32_t id);
