#pragma once
// Small text and path rules of the indicator manager: the user name in the
// web service's query, the indicator time, the file name taken from an
// indicator file's URL and the folder chain of the index folder.

#include <cstdint>
#include <string>

namespace fgindex {

// Percent-encodes a URI component: ASCII letters, digits and
// - _ . ! ~ * ' ( ) stay, every other byte becomes "%" and two upper-case
// hexadecimal digits.
std::string EncodeURIComponent(const std::string& text);

// "year-month-day[ hours[:minutes[:seconds]]]" in local time to seconds
// since 1970. Both "-" are required; a missing time part is 0. False (and
// `seconds` untouched) when the text has no two "-"; the failure is also
// printed to standard output, as the service's tools expect.
bool ParseIndexTime(const std::string& text, int64_t& seconds);

// The last path component of an indicator file's URL (after the last "/"
// or "\"), or an empty text when that is no safe file name: empty, ".",
// containing "..", a separator or a control character. An empty result
// means the file must not be written.
std::string IndexFileName(const std::string& url);

// Creates the directory at every "/" or "\" of `path` and then `path`
// itself; existing directories are no error. False for a path longer than
// 255 characters or when the last directory does not exist afterwards.
bool MakeDirectoryPath(const std::string& path);

}  // namespace fgindex
