#include "picture_name.h"

#include <cctype>
#include <cstdio>

namespace testkit::tour {

namespace {

// The length of a leading "NN-" or "NNb-" (two digits, at most one small
// letter, a dash, then the name); 0 when the name has none.
std::size_t numberPrefix(const std::string& name) {
    const auto digit = [&](std::size_t i) { return i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); };
    if (!digit(0) || !digit(1) || digit(2)) return 0;
    std::size_t at = 2;
    if (at < name.size() && std::islower(static_cast<unsigned char>(name[at]))) ++at;
    return at < name.size() && name[at] == '-' && at + 1 < name.size() ? at + 1 : 0;
}

}  // namespace

std::string pictureFileName(int position, const std::string& name) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d-", position);
    return number + name.substr(numberPrefix(name)) + ".png";
}

}  // namespace testkit::tour
