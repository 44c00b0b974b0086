#include "framework/resource_loader.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

namespace {

TEST(ResourceLoaderTest, GivesEmbeddedResourcesById) {
  CNQResourceLoader loader;
  std::string text;
  ASSERT_EQ(loader.GetResourceFileContents(0, 5000, text), S_OK);
  EXPECT_EQ(text.rfind("<?xml", 0), 0u);
  EXPECT_EQ(loader.GetResourceFileContents(0, 4711, text), HRESULT_ERROR_NOT_FOUND);
  EXPECT_TRUE(text.empty());
}

const XMLMAPVECTOR kMap = {
    {"SYM_ID", 4711, ""},       // no text: only for ids
    {"SYM_TEXT", 5001, ""},     // "Test Add-on" / "Test-Zusatz"
    {"SYM_NEUTRAL", 5111, ""},  // neutral "S", English "Vendors", German "Lieferanten"
    {"SYM_MISSING", 4712, ""},  // no text in any table
    XmlMapEnd(),
    {"SYM_AFTER_END", 5002, ""},  // after the closing entry: not part of the map
};

const char* const kXml =
    "<Application><Menus><action type='add'>"
    "<Menu Type='1' UniqueID='SYM_ID' String='SYM_TEXT' FatherUID='SYM_ID' Position='0'/>"
    "</action></Menus><forms><action type='add'><form uid='F' title='SYM_TEXT'>"
    "<items><action type='add'>"
    "<item uid='SYM_ID' caption='SYM_MISSING' description='SYM_AFTER_END' linkto='SYM_ID'"
    " left='SYM_ID'>"
    "<specific><databind databound='1' table='' alias='SYM_ID'/><ValidValues><action type='add'>"
    "<ValidValue value='SYM_NEUTRAL' description='SYM_NEUTRAL'/>"
    "</action></ValidValues></specific></item>"
    "</action></items></form></action></forms></Application>";

std::string Attr(const CNQXMLDocument& doc, const char* xpath) {
  return doc.Document().select_node(xpath).attribute().value();
}

TEST(ResourceLoaderTest, LoadXMLReplacesPlaceholdersByRole) {
  CNQResourceLoader loader;
  for (long language : {3L, 9L}) {
    CNQXMLDocument doc;
    ASSERT_EQ(loader.LoadXML(0, kXml, doc, kMap, language), S_OK);
    const bool german = language == 9;
    // Ids take the number, texts the string of the language, valid values the neutral text.
    EXPECT_EQ(Attr(doc, "//Menu/@UniqueID"), "4711");
    EXPECT_EQ(Attr(doc, "//Menu/@FatherUID"), "4711");
    EXPECT_EQ(Attr(doc, "//Menu/@String"), german ? "Test-Zusatz" : "Test Add-on");
    EXPECT_EQ(Attr(doc, "//form/@title"), german ? "Test-Zusatz" : "Test Add-on");
    EXPECT_EQ(Attr(doc, "//item/@uid"), "4711");
    EXPECT_EQ(Attr(doc, "//item/@linkto"), "4711");
    EXPECT_EQ(Attr(doc, "//databind/@alias"), "4711");
    EXPECT_EQ(Attr(doc, "//ValidValue/@value"), "S");
    EXPECT_EQ(Attr(doc, "//ValidValue/@description"), german ? "Lieferanten" : "Vendors");
    // Left alone: a text that no table has, symbols after the closing entry, other attributes.
    EXPECT_EQ(Attr(doc, "//item/@caption"), "SYM_MISSING");
    EXPECT_EQ(Attr(doc, "//item/@description"), "SYM_AFTER_END");
    EXPECT_EQ(Attr(doc, "//item/@left"), "SYM_ID");
    EXPECT_EQ(Attr(doc, "//form/@uid"), "F");
  }
}

TEST(ResourceLoaderTest, ReadsLatin1AndGivesUtf8) {
  CNQResourceLoader loader;
  CNQXMLDocument doc;
  const std::string latin1 =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a t=\"\xC4nderung\"/>";
  ASSERT_EQ(loader.LoadXML(0, latin1, doc, kMap, 3), S_OK);
  std::string xml;
  ASSERT_EQ(doc.get_xml(xml), S_OK);
  EXPECT_NE(xml.find("t=\"\xC3\x84nderung\""), std::string::npos) << xml;
  EXPECT_EQ(xml.find("ISO-8859-1"), std::string::npos);

  // UTF-8 and UTF-16 with their byte-order marks give the same text.
  const std::string ascii = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a t=\"*nderung\"/>";
  std::string utf16le = "\xFF\xFE";
  std::string utf16be = "\xFE\xFF";
  for (char c : ascii) {
    const char unit = c == '*' ? '\xC4' : c;  // U+00C4 in place of the star
    utf16le += {unit, '\0'};
    utf16be += {'\0', unit};
  }
  for (const std::string& source :
       {std::string("\xEF\xBB\xBF<a t=\"\xC3\x84nderung\"/>"), utf16le, utf16be}) {
    CNQXMLDocument other;
    ASSERT_EQ(loader.LoadXML(0, source, other, kMap, 3), S_OK);
    EXPECT_EQ(Attr(other, "/a/@t"), "\xC3\x84nderung");
  }
}

TEST(ResourceLoaderTest, RefusesTextThatIsNoXml) {
  CNQResourceLoader loader;
  CNQXMLDocument doc;
  EXPECT_EQ(loader.LoadXML(0, "<a><b></a>", doc, kMap, 3), E_INVALIDARG);
  EXPECT_FALSE(doc.IsLoaded());
  std::string xml = "x";
  EXPECT_EQ(doc.get_xml(xml), E_FAIL);
  EXPECT_TRUE(xml.empty());
}

}  // namespace
