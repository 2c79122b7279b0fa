#pragma once
// The indicator-list document of the indicator web service:
//   <root>
//     <indexlist type="K">            (and every element sibling after it)
//       <indexinfo>                   (and every element sibling after it)
//         <indexid/> <indexname/> <indexfilepath/> <indexclass/> <indextime/>
//       </indexinfo>
//     </indexlist>
//   </root>
// A missing element or one without text leaves its default. An indicator
// whose id is not a decimal number is dropped; a bad class reads 0.

#include <cstdint>
#include <string>
#include <vector>

namespace fgindex {

struct IndexDocItem {
    int32_t id = 0;
    std::string name;  // UTF-8
    int32_t indexClass = 0;
    std::string fileUrl;   // UTF-8; empty when the indicator has no file
    std::string timeText;  // empty when the document gave none
};

struct IndexDocList {
    int32_t kind = 0;  // the "type" attribute; 0 when missing
    std::vector<IndexDocItem> items;
};

// Parses the document (UTF-8). The lists in document order; empty when the
// text is no XML or has no "root" or no "indexlist".
std::vector<IndexDocList> ParseIndexDocument(const std::string& utf8);

}  // namespace fgindex
