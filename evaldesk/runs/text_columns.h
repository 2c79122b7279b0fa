#pragma once
// Lines the right-aligned fields of a text padded with spaces up in a
// fixed-pitch face where a Chinese character is two Latin ones wide: the
// padding counts characters, so without this a field after a Chinese name
// stands as many columns right as the name has Chinese characters.

#include <string>
#include <vector>

namespace evaldesk {

// A run of padding spaces and how many columns of the face it takes once
// the text is lined up.
struct PaddingColumns {
    int start = 0;    // character position of the first space
    int spaces = 0;   // spaces in the run
    int columns = 0;  // columns the run is to fill
    bool operator==(const PaddingColumns&) const = default;
};

// Columns a character takes in the face: two for Chinese and other wide
// characters, one for the rest.
int face_columns(wchar_t c);

// The padding runs whose width changes. Fields (runs of non-spaces) that end
// at the same character column of their lines end at the same face column:
// the widest line of a column sets it, and a field keeps at least two
// columns of space before it (as many as it had when it had fewer).
std::vector<PaddingColumns> align_text_columns(const std::wstring& text);

}  // namespace evaldesk
