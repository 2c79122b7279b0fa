#pragma once
// Page names that the tab scripts give: a page file below the pages
// folder. A name that is absolute, climbs out with "..", or holds a control
// character is refused, so no script can make the view load a file from
// elsewhere.

#include <optional>
#include <string>

namespace maintab {

// The name with '\' turned into '/', or nothing when it is empty or would
// leave the pages folder.
std::optional<std::wstring> SafePageName(const std::wstring& name);

}  // namespace maintab
