/*
 * Turns the dialog's XML text into a StockGroupLayout with TinyXML. StockGroupDialogLayout hands
 * out one shared, read-only result for the built-in text, while ParseStockGroupLayout takes any
 * text and reports a parse error without throwing one itself. Missing attributes become 0 or an
 * empty string, so callers have to cope with such values.
 */
#include "stock_group_layout.h"

#include <tinyxml.h>

#include "stock_group_dlg_xml.h"
#include "text/text.h"
#include "text/xml_text.h"
#include "ui/soft_check.h"

namespace groups {
namespace {

// A missing attribute and one that is not a number both give 0.
int groupsIntAttribute(const TiXmlElement& e, const char* name) {
    int value = 0;
    return e.QueryIntAttribute(name, &value) == TIXML_SUCCESS ? value : 0;
}

std::wstring groupsTextAttribute(const TiXmlElement& e, const char* name) {
    // Attribute returns null when the attribute is missing, and that must not reach the
    // conversion.
    const char* value = e.Attribute(name);
    return value ? plat::text::fromUtf8(value) : std::wstring();
}

}  // namespace

StockGroupLayout ParseStockGroupLayout(const std::string& xml) {
    StockGroupLayout layout;
    TiXmlDocument doc;
    plat::xml::parse(doc, xml, "stock group dialog form", TIXML_ENCODING_UTF8);
    const TiXmlElement* root = doc.RootElement();
    if (doc.Error()) plat::softFailure("dialog form", plat::xml::errorText(doc));
    // Text that fails to parse, has no root or has a root other than "Dialog" yields the default
    // layout without buttons.
    if (doc.Error() || !root || std::string(root->Value()) != "Dialog") return layout;
    layout.id = groupsIntAttribute(*root, "id");
    layout.caption = groupsTextAttribute(*root, "caption");
    layout.sizeDlu = {groupsIntAttribute(*root, "width"), groupsIntAttribute(*root, "height")};
    if (const TiXmlElement* list = root->FirstChildElement("ListBox")) {
        layout.listId = groupsIntAttribute(*list, "id");
        layout.listDlu = plat::Rect::fromSize(groupsIntAttribute(*list, "x"), groupsIntAttribute(*list, "y"),
                                              groupsIntAttribute(*list, "width"), groupsIntAttribute(*list, "height"));
    }
    // Buttons are kept in document order, which is the order the dialog adds them in.
    for (const TiXmlElement* b = root->FirstChildElement("Button"); b; b = b->NextSiblingElement("Button")) {
        StockGroupButtonLayout button;
        button.id = groupsIntAttribute(*b, "id");
        button.role = groupsTextAttribute(*b, "role");
        button.caption = groupsTextAttribute(*b, "caption");
        button.anchor = groupsIntAttribute(*b, "anchor");
        button.a = groupsIntAttribute(*b, "a");
        button.b = groupsIntAttribute(*b, "b");
        button.c = groupsIntAttribute(*b, "c");
        button.d = groupsIntAttribute(*b, "d");
        button.pictures = groupsTextAttribute(*b, "pictures");
        layout.buttons.push_back(std::move(button));
    }
    return layout;
}

const StockGroupLayout& StockGroupDialogLayout() {
    // Parsed on the first call; later calls return the same object, so references to it stay
    // valid.
    static const StockGroupLayout layout = ParseStockGroupLayout(kStockGroupDialogXml);
    return layout;
}

}  // namespace groups
