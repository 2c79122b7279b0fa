#pragma once
// The one table of the 66 drawing tools: class, construction argument,
// anchors needed, tool-bar text and whether the tool keeps its owning line.
// The factory, the anchor counts and the tool names all read it.

#include <memory>
#include <span>
#include <string>

#include "chart/chart_ids.h"

class CDrawLine;
class CDrawLineFuncs;
struct ToolSpec;

inline constexpr int kToolTypeCount = 66;

using MakeTool = std::unique_ptr<CDrawLineFuncs> (*)(const ToolSpec&);

// The maker of a tool class built without arguments; a class that takes its
// construction argument from the row has a maker of its own.
template <class Tool>
std::unique_ptr<CDrawLineFuncs> make_Tool(const ToolSpec&) {
    return std::make_unique<Tool>();
}

struct ToolSpec {
    int type;
    const char* class_name;
    int anchors;
    const wchar_t* bar_text;
    bool owns_line;      // the tool converts through its CDrawLine
    double arg1 = 0;     // construction argument: own type, factor, count or flag
    double arg2 = 0;
    const char* image = nullptr;  // picture under the installation folder
    MakeTool make = nullptr;      // null while the tool's family is not built
};

std::span<const ToolSpec> tool_Specs();
// Null for a type outside 1..66.
const ToolSpec* tool_Spec(int type);
// Anchors of a type; 0 outside 1..66.
int count_Anchors(int type);
// The tool object of a type; null outside 1..66 or for a tool not built.
std::unique_ptr<CDrawLineFuncs> create_Tool(int type, CDrawLine* owner);
// The tool-bar text of a type; empty outside 1..66.
std::wstring tool_BarText(int type);
// The caption the line style dialog shows: the tool-bar text of types up to
// 23, empty for the others.
std::wstring get_ToolName(int type);
