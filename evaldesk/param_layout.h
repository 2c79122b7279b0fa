#pragma once
// Where the parameter panel puts its texts and entry fields: inside the
// formula's parameter guide text ("Param#N" marks the field of parameter
// N), or one line per parameter with its name and range. Pure geometry,
// measured by the caller's text-width function; lines above the first
// visible one are laid out but not shown (that is the panel's scrolling).

#include <functional>
#include <string>
#include <vector>

namespace evaldesk {

struct ParamLayoutMetrics {
    int editWidth = 60, editHeight = 20;
    int spinWidth = 16;
    int lineHeight = 22;
    int hanWidth = 12;  // the width of 汉
    int clientWidth = 300;
    std::function<int(const std::wstring&)> textWidth;
};

struct ParamLayoutInput {
    int count = 0;  // parameters
    std::vector<std::wstring> names;
    std::vector<float> mins, maxs;
    std::wstring guide;
    int panelMode = 0;
    int firstVisible = 0;
};

struct ParamLayoutItem {
    enum Kind { Text, Entry } kind = Text;
    int param = -1;  // Entry: 0-based parameter
    std::wstring text;
    int x = 0, y = 0;
    int line = 0;
    bool visible = true;
};

struct ParamLayout {
    std::vector<ParamLayoutItem> items;
    int totalLines = 0;
    int buttonsY = 0;  // the line after the parameters
};

ParamLayout layoutParams(const ParamLayoutInput& in, const ParamLayoutMetrics& m);

// The panel's number rule: digits, at most one ".", "-" only first and
// only in a text longer than one character.
bool isParamNumber(const std::wstring& text);

}  // namespace evaldesk
