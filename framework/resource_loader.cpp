/*
 * Fetches embedded documents and turns XML with symbolic placeholders into XML with real ids and
 * texts. GetResourceFileContents hands out stored bytes, while LoadXML parses a text given by its
 * caller into a CNQXMLDocument and then runs ReplaceXmlPlaceholders on the tree. There a
 * PlaceholderWalker visits the nodes, lets RoleOf decide what each attribute holds and looks its
 * value up in the symbol map. A symbol without a text is logged and does not make the load fail.
 */
#include "framework/resource_loader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <pugixml.hpp>
#include <sstream>

#include "framework/string_table.h"
#include "platform/resources.h"

namespace {

enum class AttributeRole { kNone, kId, kText, kNeutralText };

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // The size test must come first, as std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(),
                     [&](std::string_view n) { return EqualsIgnoreCase(name, n); });
}

// "value" counts on a ValidValue element alone; elsewhere it has no role. Other attributes of a
// ValidValue, such as its description, follow the general lists.
AttributeRole RoleOf(const pugi::xml_node& element, std::string_view attribute) {
  if (EqualsIgnoreCase(element.name(), "ValidValue") && EqualsIgnoreCase(attribute, "value"))
    return AttributeRole::kNeutralText;
  if (IsOneOf(attribute, {"uid", "alias", "linkto", "FatherUID", "UniqueID", "default_button"}))
    return AttributeRole::kId;
  if (IsOneOf(attribute, {"title", "caption", "description", "String"}))
    return AttributeRole::kText;
  return AttributeRole::kNone;
}

// Keeps a reference to the map, which must outlive the walk.
class PlaceholderWalker : public pugi::xml_tree_walker {
 public:
  PlaceholderWalker(const XMLMAPVECTOR& map, long language, NQLogContext context)
      : map_(map), language_(language), context_(context) {}

  bool for_each(pugi::xml_node& node) override {
    // Returning true continues the traversal; false would end it for the whole document.
    if (node.type() != pugi::node_element) return true;
    for (pugi::xml_attribute attribute : node.attributes()) Replace(node, attribute);
    return true;
  }

  int replaced() const { return replaced_; }

 private:
  void Replace(const pugi::xml_node& element, pugi::xml_attribute& attribute) {
    const AttributeRole role = RoleOf(element, attribute.name());
    if (role == AttributeRole::kNone) return;
    const XMLMAP* entry = FindXmlMapSymbol(map_, attribute.value());
    if (!entry || entry->symbol.empty()) return;
    if (role == AttributeRole::kId) {
      attribute.set_value(std::to_string(entry->id).c_str());
      ++replaced_;
      return;
    }
    // Language 0 is the neutral one, whatever language the caller asked for.
    const long language = role == AttributeRole::kNeutralText ? 0 : language_;
    const std::string* text = nq::FindString(static_cast<long>(entry->id), language);
    if (!text) {
      CNQLogFile::Write(
          NQLogLevel::kWarning, context_, "CNQResourceLoader::LoadXML",
          "No text " + std::to_string(entry->id) + " for placeholder " + entry->symbol);
      return;
    }
    attribute.set_value(text->c_str());
    ++replaced_;
  }

  const XMLMAPVECTOR& map_;
  long language_;
  NQLogContext context_;
  int replaced_ = 0;
};

}  // namespace

// --- CNQXMLDocument ---------------------------------------------------------------------

CNQXMLDocument::CNQXMLDocument() : doc_(std::make_unique<pugi::xml_document>()) {}
// Defined here, with the move operations, because the header just forward-declares xml_document
// and unique_ptr needs the complete type to delete it.
CNQXMLDocument::~CNQXMLDocument() = default;
CNQXMLDocument::CNQXMLDocument(CNQXMLDocument&&) noexcept = default;
CNQXMLDocument& CNQXMLDocument::operator=(CNQXMLDocument&&) noexcept = default;

HRESULT CNQXMLDocument::LoadText(const std::string& xml) {
  // A moved-from document has a null doc_; loading makes it usable again.
  if (!doc_) doc_ = std::make_unique<pugi::xml_document>();
  pugi::xml_parse_result parsed = doc_->load_buffer(xml.data(), xml.size());
  if (!parsed) {
    // Drops whatever was parsed before the error, so IsLoaded turns false.
    doc_->reset();
    return E_INVALIDARG;
  }
  return S_OK;
}

bool CNQXMLDocument::IsLoaded() const { return doc_ && doc_->first_child(); }

// Clears the output before the check, which lets xml() ignore the result and return an empty text
// on failure.
HRESULT CNQXMLDocument::get_xml(std::string& xml) const {
  xml.clear();
  if (!IsLoaded()) return E_FAIL;
  std::ostringstream out;
  doc_->save(out, "", pugi::format_raw, pugi::encoding_utf8);
  xml = out.str();
  return S_OK;
}

std::string CNQXMLDocument::xml() const {
  std::string text;
  get_xml(text);
  return text;
}

// --- CNQResourceLoader ------------------------------------------------------------------

HRESULT CNQResourceLoader::GetResourceFileContents(NQLogContext context, long id,
                                                   std::string& text) const {
  CLogBase<CReturnValue<long>> scope("CNQResourceLoader::GetResourceFileContents", context, false,
                                     S_OK);
  text.clear();
  std::optional<std::string_view> bytes = platform::FindResource(id, platform::ResourceKind::kHtml);
  // Tests for absence, not size: a resource of zero bytes succeeds with an empty text.
  if (!bytes) {
    scope.LogError("Resource %d not found", id);
    return scope.SetReturnValue(HRESULT_ERROR_NOT_FOUND);
  }
  text.assign(bytes->data(), bytes->size());
  return scope.GetReturnValue();
}

HRESULT CNQResourceLoader::LoadXML(NQLogContext context, const std::string& xmlText,
                                   CNQXMLDocument& doc, const XMLMAPVECTOR& map,
                                   long language) const {
  CLogBase<CReturnValue<long>> scope("CNQResourceLoader::LoadXML", context, false, S_OK);
  // Must precede Document(), which dereferences doc_ unchecked; LoadText makes sure it exists.
  if (FAILED(doc.LoadText(xmlText))) {
    scope.LogError("The text is no well-formed XML");
    return scope.SetReturnValue(E_INVALIDARG);
  }
  const int replaced = ReplaceXmlPlaceholders(doc.Document(), map, language, context);
  scope.LogDbg1("%d placeholders replaced (language %d)", replaced, language);
  return scope.GetReturnValue();
}

// Works on the tree directly, so an already parsed document can be passed too. Symbols left
// without a text are not in the count.
int ReplaceXmlPlaceholders(pugi::xml_document& doc, const XMLMAPVECTOR& map, long language,
                           NQLogContext context) {
  PlaceholderWalker walker(map, language, context);
  doc.traverse(walker);
  return walker.replaced();
}
