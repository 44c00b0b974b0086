/*
 * Linear searches that return pointers into the caller's vector, valid only while it is unchanged.
 */
#include "framework/xml_map.h"

const XMLMAP* FindXmlMapSymbol(const XMLMAPVECTOR& map, std::string_view symbol) {
  for (const XMLMAP& entry : map) {
    // Both parts must match; a named entry numbered XMLMAP_END doesn't end the map.
    if (entry.id == XMLMAP_END && entry.symbol.empty()) break;
    if (entry.symbol == symbol) return &entry;
  }
  return nullptr;
}

const XMLMAP* FindXmlMapId(const XMLMAPVECTOR& map, std::uint32_t id) {
  for (const XMLMAP& entry : map) {
    if (entry.id == XMLMAP_END && entry.symbol.empty()) break;
    if (entry.id == id) return &entry;
  }
  return nullptr;
}
