// The add-on's resources by id (form, menu and database-definition documents embedded into
// the program, platform/resources.h) and the placeholder replacement of form and menu XML.
//
// LoadXML parses an XML text (UTF-8, or ISO-8859-1 / UTF-16 as its declaration or byte-order
// mark says) and replaces every attribute whose whole value is a symbol of the map:
//   - id attributes (uid, alias, linkto, FatherUID, UniqueID, default_button) take the
//     decimal text of the symbol's number;
//   - text attributes (title, caption, description, String) take the string-table text of
//     that number in the given language;
//   - the value of a ValidValue takes the language-neutral text of that number (language 0,
//     so that stored values do not depend on the user's language).
// A text missing in every table leaves the symbol as it is (and a warning in the log);
// values that are not symbols stay unchanged. The resulting document's text is UTF-8.
#pragma once

#include <memory>
#include <string>

#include "framework/log.h"
#include "framework/xml_map.h"
#include "platform/hresult.h"
#include "platform/windows.h"

namespace pugi {
class xml_document;
}

// An XML document: the result of LoadXML, and the XML a form is built from.
class CNQXMLDocument {
 public:
  CNQXMLDocument();
  ~CNQXMLDocument();
  CNQXMLDocument(CNQXMLDocument&&) noexcept;
  CNQXMLDocument& operator=(CNQXMLDocument&&) noexcept;

  // Parses a text; E_INVALIDARG (the document then empty) when it is no well-formed XML.
  HRESULT LoadText(const std::string& xml);
  bool IsLoaded() const;
  // The document as UTF-8 text, with a declaration when the source had one.
  HRESULT get_xml(std::string& xml) const;
  std::string xml() const;

  pugi::xml_document& Document() { return *doc_; }
  const pugi::xml_document& Document() const { return *doc_; }

 private:
  std::unique_ptr<pugi::xml_document> doc_;
};

class CNQResourceLoader {
 public:
  // The module is accepted for the callers' sake: resources always come from the program.
  explicit CNQResourceLoader(HINSTANCE module = nullptr) : module_(module) {}
  virtual ~CNQResourceLoader() = default;

  // The bytes of an HTML resource as they are stored (no conversion). A missing resource
  // is HRESULT_ERROR_NOT_FOUND and leaves the text empty.
  virtual HRESULT GetResourceFileContents(NQLogContext context, long id, std::string& text) const;
  // Parses the XML text and replaces its placeholders (see above). E_INVALIDARG when the
  // text is no XML.
  HRESULT LoadXML(NQLogContext context, const std::string& xmlText, CNQXMLDocument& doc,
                  const XMLMAPVECTOR& map, long language) const;

  HINSTANCE GetModule() const { return module_; }

 private:
  HINSTANCE module_;
};

// Replaces the placeholders of a parsed document in place; returns how many were replaced.
int ReplaceXmlPlaceholders(pugi::xml_document& doc, const XMLMAPVECTOR& map, long language,
                           NQLogContext context);
