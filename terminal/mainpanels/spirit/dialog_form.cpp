#include "dialog_form.h"

#include <tinyxml.h>

#include <string>

#include "text/text.h"

namespace spirit {
namespace {

int formNumber(const TiXmlElement& e, const char* name) {
    int value = 0;
    return e.QueryIntAttribute(name, &value) == TIXML_SUCCESS ? value : 0;
}

std::wstring formText(const TiXmlElement& e, const char* name) {
    const char* text = e.Attribute(name);
    return text ? plat::text::fromGbk(text) : std::wstring();
}

}  // namespace

const DialogFormControl* DialogForm::find(int controlId) const {
    for (const DialogFormControl& c : controls)
        if (c.id == controlId) return &c;
    return nullptr;
}

std::optional<DialogForm> parseDialogForm(std::string_view xml) {
    TiXmlDocument doc;
    // Legacy encoding keeps the GBK bytes as they are; they are converted
    // attribute by attribute.
    doc.Parse(std::string(xml).c_str(), nullptr, TIXML_ENCODING_LEGACY);
    const TiXmlElement* root = doc.RootElement();
    if (doc.Error() || !root || std::string(root->Value()) != "Dialog") return std::nullopt;
    DialogForm form;
    form.id = formNumber(*root, "id");
    form.size = {formNumber(*root, "cx"), formNumber(*root, "cy")};
    form.caption = formText(*root, "caption");
    for (const TiXmlElement* e = root->FirstChildElement("Control"); e; e = e->NextSiblingElement("Control")) {
        DialogFormControl c;
        c.id = formNumber(*e, "id");
        c.kind = formText(*e, "kind");
        c.place = plat::Rect::fromSize(formNumber(*e, "x"), formNumber(*e, "y"), formNumber(*e, "cx"),
                                       formNumber(*e, "cy"));
        c.text = formText(*e, "text");
        c.sorted = formNumber(*e, "sorted") != 0;
        c.notify = formNumber(*e, "notify") != 0;
        c.isDefault = formNumber(*e, "default") != 0;
        form.controls.push_back(std::move(c));
    }
    return form;
}

}  // namespace spirit
