#pragma once
// A value cell of a quote list that holds a zero (an open, high or low
// before the first trade, a volume ratio with no volume yet) reads "--", as
// the quote panel shows it; the change (title 90) keeps its "0.00".

#include <string>

namespace qvquote {

inline bool IsZeroNumberText(const std::wstring& text) {
    // One pass that stops at the first other character: every cell of a
    // board is asked for on each push.
    bool zero = false;
    for (wchar_t c : text) {
        if (c == L'0') zero = true;
        else if (c != L'.') return false;
    }
    return zero;
}

inline bool ShowsNoValue(int title, const std::wstring& text) { return title != 90 && IsZeroNumberText(text); }

}  // namespace qvquote
