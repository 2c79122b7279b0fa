#pragma once
// The exchange's reply text as the double writes it: GBK values with the
// XML specials escaped, numbers in the classic locale, and the envelope of
// one operation's reply. Shared by the double and its hostile replies.

#include <cstdint>
#include <string>

namespace testkit::spotx {

std::string gbk(const std::wstring& text);
std::string num(double value);
std::string field(const std::string& key, const std::string& value);
std::string document(const std::string& name, std::int64_t retcode, const std::wstring& message,
                     const std::string& fields = "", const std::string& list = "");

}  // namespace testkit::spotx
