/*
 * Turns the XML text of a dialog into a DialogForm in a single pass: the root element gives the
 * size and caption, and its direct Control children give the controls in document order. Two small
 * helpers read the attributes and supply a default for what is absent, so a sparse form still
 * parses. Only a parse error, a lack of any root or a root not named Dialog yields nothing.
 */
#include "dialog_form.h"

#include <string>

#include <tinyxml.h>

#include "text/text.h"
#include "text/xml_text.h"
#include "ui/soft_check.h"

namespace spirit {
namespace {

int spiritFormNumber(const TiXmlElement& e, const char* name) {
    int value = 0;
    // A missing attribute and one that is no number both give 0, so sorted="1" sets the flag while
    // sorted="true" leaves it off.
    return e.QueryIntAttribute(name, &value) == TIXML_SUCCESS ? value : 0;
}

std::wstring spiritFormText(const TiXmlElement& e, const char* name) {
    const char* text = e.Attribute(name);
    return text ? plat::text::fromGbk(text) : std::wstring();
}

}  // namespace

// The first match wins when ids repeat. The pointer refers into the controls vector, so it holds
// only while the form lives and the vector is unchanged.
const DialogFormControl* DialogForm::find(int controlId) const {
    for (const DialogFormControl& c : controls)
        if (c.id == controlId) return &c;
    return nullptr;
}

std::optional<DialogForm> parseDialogForm(std::string_view xml) {
    TiXmlDocument doc;
    // Legacy encoding keeps the GBK bytes as they are; they are converted
    // attribute by attribute.
    plat::xml::parse(doc, xml, "spirit dialog form", TIXML_ENCODING_LEGACY);
    const TiXmlElement* root = doc.RootElement();
    if (doc.Error()) plat::softFailure("dialog form", plat::xml::errorText(doc));
    if (doc.Error() || !root || std::string(root->Value()) != "Dialog") return std::nullopt;
    DialogForm form;
    form.id = spiritFormNumber(*root, "id");
    form.size = {spiritFormNumber(*root, "cx"), spiritFormNumber(*root, "cy")};
    form.caption = spiritFormText(*root, "caption");
    for (const TiXmlElement* e = root->FirstChildElement("Control"); e; e = e->NextSiblingElement("Control")) {
        DialogFormControl c;
        c.id = spiritFormNumber(*e, "id");
        c.kind = spiritFormText(*e, "kind");
        c.place = plat::Rect::fromSize(spiritFormNumber(*e, "x"), spiritFormNumber(*e, "y"), spiritFormNumber(*e, "cx"),
                                       spiritFormNumber(*e, "cy"));
        c.text = spiritFormText(*e, "text");
        c.sorted = spiritFormNumber(*e, "sorted") != 0;
        c.notify = spiritFormNumber(*e, "notify") != 0;
        c.isDefault = spiritFormNumber(*e, "default") != 0;
        form.controls.push_back(std::move(c));
    }
    return form;
}

}  // namespace spirit
