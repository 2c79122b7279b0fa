#pragma once
// One request document of the exchange protocol:
//   <MEBS_MOBILE><REQ name="operation"> one element per field </REQ></MEBS_MOBILE>
// written as GB2312-declared text, one tab per level, every field present.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace spot {

class RequestDocument {
public:
    explicit RequestDocument(std::string_view operation);
    ~RequestDocument();
    RequestDocument(const RequestDocument&) = delete;
    RequestDocument& operator=(const RequestDocument&) = delete;

    RequestDocument& text(std::string_view key, std::wstring_view value);  // converted to GBK
    RequestDocument& integer(std::string_view key, std::int64_t value);
    RequestDocument& real(std::string_view key, double value);
    RequestDocument& empty(std::string_view key);
    // The value as it stands (already narrow).
    RequestDocument& raw(std::string_view key, std::string_view value);

    std::string serialise() const;

private:
    struct Tree;
    std::unique_ptr<Tree> tree_;
};

}  // namespace spot
