/*
 * Turns a panel's parameters into positioned texts and entry fields. Builder keeps a pen, x_ and
 * line_, which text, entry and newLine move on. run picks the guide text, plain lines or a bare
 * message, and the items come out in the order they were laid. The pen counts lines from 0
 * whatever the scroll position, so totalLines does not depend on firstVisible.
 */
#include "evaldesk/param_layout.h"

#include <algorithm>
#include <cwctype>

#include "evaldesk/value_text.h"

namespace evaldesk {

namespace {

// Neighbouring separators give empty pieces and a text without one comes back whole. `by` must not
// be empty, or the search would never advance.
std::vector<std::wstring> split(const std::wstring& text, const std::wstring& by) {
    std::vector<std::wstring> out;
    size_t start = 0;
    for (size_t at; (at = text.find(by, start)) != std::wstring::npos; start = at + by.size())
        out.push_back(text.substr(start, at - start));
    out.push_back(text.substr(start));
    return out;
}

class Builder {
public:
    Builder(const ParamLayoutInput& in, const ParamLayoutMetrics& m) : in_(in), m_(m) {}

    ParamLayout run() {
        if (in_.count <= 0) {
            text(in_.panelMode == 2 ? L"本指标无参数." : L"本指标无参数需要设置.");
            newLine();
        } else if (!in_.guide.empty()) {
            guide();
            // Parameters numbered above the highest one in the guide get plain lines: with 4
            // parameters and Param#2 the highest, 3 and 4 follow.
            if (highest_ < in_.count) plain(highest_);
        } else {
            text(L"请设置本指标计算参数:");
            newLine();
            plain(0);
        }
        out_.totalLines = line_;
        out_.buttonsY = y();
        return out_;
    }

private:
    int y() const { return 2 + (line_ - in_.firstVisible) * m_.lineHeight; }
    bool shown() const { return line_ >= in_.firstVisible; }
    void newLine() {
        ++line_;
        x_ = 2;
    }
    void text(const std::wstring& t) {
        out_.items.push_back({ParamLayoutItem::Text, -1, t, x_, y(), line_, shown()});
        x_ += m_.textWidth(t);
    }
    void entry(int param) {
        // With the default metrics a field needs 76 pixels, so in 300 it still fits at x 224 and
        // wraps from 225.
        if (m_.clientWidth - x_ < m_.editWidth + m_.spinWidth) newLine();
        out_.items.push_back({ParamLayoutItem::Entry, param, L"", x_, y() - 2, line_, shown()});
        x_ += m_.editWidth + m_.spinWidth;
    }
    // Text wider than the rest of the line goes in chunks of whole
    // characters, each on a line of its own.
    void flowText(const std::wstring& t) {
        if (x_ + m_.textWidth(t) <= m_.clientWidth) {
            text(t);
            return;
        }
        // By default (300 - 2) / 12 = 24 characters a line. Both lower bounds of 1 prevent a
        // division by zero and a loop that never advances.
        const size_t perLine = static_cast<size_t>(std::max(1, (m_.clientWidth - 2) / std::max(1, m_.hanWidth)));
        for (size_t at = 0; at < t.size(); at += perLine) {
            newLine();
            text(t.substr(at, perLine));
        }
    }
    void guide() {
        for (std::wstring lineText : split(in_.guide, L"\r\n")) {
            if (lineText.empty()) continue;
            if (lineText.front() == L'\n') lineText.erase(0, 1);
            const std::vector<std::wstring> pieces = split(lineText, L"Param#");
            for (size_t i = 0; i < pieces.size(); ++i) {
                std::wstring piece = pieces[i];
                if (piece.empty()) continue;
                if (i > 0) {
                    // Takes one or two digits: "Param#12" is parameter 12, entry index 11. With
                    // only 3 parameters it is clamped to 3; run has made sure that count is at
                    // least 1.
                    size_t digits = 1;
                    if (piece.size() > 1 && std::iswdigit(piece[1])) digits = 2;
                    int n = 0;
                    for (size_t k = 0; k < digits; ++k) n = n * 10 + (std::iswdigit(piece[k]) ? piece[k] - L'0' : 0);
                    n = std::clamp(n, 1, in_.count);
                    highest_ = std::max(highest_, n);
                    piece.erase(0, digits);
                    entry(n - 1);
                }
                if (!piece.empty()) flowText(piece);
            }
            newLine();
        }
    }
    void plain(int from) {
        for (int i = from; i < in_.count; ++i) {
            x_ = 2 * m_.hanWidth + 2;
            const std::wstring name = i < static_cast<int>(in_.names.size()) ? in_.names[i] : L"";
            text(name + L": ");
            entry(i);
            const float lo = i < static_cast<int>(in_.mins.size()) ? in_.mins[i] : 0;
            const float hi = i < static_cast<int>(in_.maxs.size()) ? in_.maxs[i] : 0;
            text(L" (" + valueText(lo) + L" - " + valueText(hi) + L")");
            newLine();
        }
    }

    const ParamLayoutInput& in_;
    const ParamLayoutMetrics& m_;
    ParamLayout out_;
    int line_ = 0, x_ = 2, highest_ = 0;
};

}  // namespace

ParamLayout layoutParams(const ParamLayoutInput& in, const ParamLayoutMetrics& m) { return Builder(in, m).run(); }

bool isParamNumber(const std::wstring& text) {
    if (text.empty()) return false;
    int dots = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'-' && i == 0 && text.size() > 1) continue;
        // A second point falls through to the digit test and fails, so "1.2" passes and "1.2.3"
        // does not.
        if (c == L'.' && ++dots <= 1) continue;
        if (c < L'0' || c > L'9') return false;
    }
    return true;
}

}  // namespace evaldesk
