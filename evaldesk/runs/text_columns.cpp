#include "evaldesk/runs/text_columns.h"

#include <algorithm>
#include <map>

namespace evaldesk {
namespace {

// One field of a line: the spaces before it and where it ends.
struct Field {
    int padStart = 0;
    int spaces = 0;
    int endColumn = 0;    // character column after its last character
    int faceColumns = 0;  // columns its own characters take
    int wideExtra = 0;    // columns beyond its character count
};

std::vector<std::vector<Field>> fieldsByLine(const std::wstring& text) {
    std::vector<std::vector<Field>> lines(1);
    int column = 0;
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n) {
        const wchar_t c = text[static_cast<size_t>(i)];
        if (c == L'\n') {
            lines.emplace_back();
            column = 0;
            ++i;
            continue;
        }
        if (c == L'\r') {
            ++i;
            continue;
        }
        Field f;
        f.padStart = i;
        while (i < n && text[static_cast<size_t>(i)] == L' ') ++i, ++f.spaces;
        column += f.spaces;
        while (i < n && text[static_cast<size_t>(i)] != L' ' && text[static_cast<size_t>(i)] != L'\r' &&
               text[static_cast<size_t>(i)] != L'\n') {
            const int w = face_columns(text[static_cast<size_t>(i)]);
            f.faceColumns += w;
            f.wideExtra += w - 1;
            ++column;
            ++i;
        }
        f.endColumn = column;
        if (f.faceColumns > 0) lines.back().push_back(f);
    }
    return lines;
}

}  // namespace

int face_columns(wchar_t c) {
    // Hangul Jamo, CJK radicals to Yi, Hangul syllables, compatibility
    // ideographs, vertical and compatibility forms, full-width forms.
    if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
        (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE10 && c <= 0xFE19) || (c >= 0xFE30 && c <= 0xFE6F) ||
        (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6))
        return 2;
    return 1;
}

std::vector<PaddingColumns> align_text_columns(const std::wstring& text) {
    const std::vector<std::vector<Field>> lines = fieldsByLine(text);
    // Where each character column ends in the face, left to right: a column
    // depends only on the fields before it in each of its lines. A field
    // without spaces before it cannot move and ends where its text does.
    std::map<int, std::vector<std::pair<size_t, size_t>>> byColumn;
    std::vector<std::vector<int>> ends(lines.size());
    for (size_t l = 0; l < lines.size(); ++l) {
        ends[l].assign(lines[l].size(), 0);
        for (size_t k = 0; k < lines[l].size(); ++k) byColumn[lines[l][k].endColumn].push_back({l, k});
    }
    auto previousEnd = [&](size_t l, size_t k) { return k == 0 ? 0 : ends[l][k - 1]; };
    for (const auto& [column, fields] : byColumn) {
        int end = 0;
        for (const auto& [l, k] : fields) {
            const Field& f = lines[l][k];
            // A wide name takes its extra columns from its padding, down to
            // two columns (one where the text had a single space).
            const int gap = std::max(std::min(2, f.spaces), f.spaces - f.wideExtra);
            end = std::max(end, previousEnd(l, k) + gap + f.faceColumns);
        }
        for (const auto& [l, k] : fields)
            ends[l][k] = lines[l][k].spaces == 0 ? previousEnd(l, k) + lines[l][k].faceColumns : end;
    }
    std::vector<PaddingColumns> out;
    for (size_t l = 0; l < lines.size(); ++l) {
        for (size_t k = 0; k < lines[l].size(); ++k) {
            const Field& f = lines[l][k];
            if (f.spaces == 0) continue;
            const int columns = ends[l][k] - f.faceColumns - previousEnd(l, k);
            if (columns != f.spaces) out.push_back({f.padStart, f.spaces, columns});
        }
    }
    return out;
}

}  // namespace evaldesk
