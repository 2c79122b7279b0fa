#pragma once
// The main program's single-document template: CTalvorDoc (no data, never
// saved) with the frame and the view, and the template's description
// string "Talvor\n\nTalvor\n\n\nTalvor.Document\nTalvor.Document".
//
// UI thread only.

#include <string>

namespace shell {

class CTalvorDoc {
public:
    // The default new-document step: there is nothing to load.
    bool OnNewDocument() { return true; }
};

// Fields of the template's description string (window title, document
// name, file-new name, filter name, filter extension, registry file type
// id, registry file type name).
enum class DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

inline constexpr wchar_t kDocTemplateString[] = L"Talvor\n\nTalvor\n\n\nTalvor.Document\nTalvor.Document";

// One field of a description string; empty when it has fewer fields.
std::wstring DocString(const std::wstring& description, DocStringIndex index);

}  // namespace shell
