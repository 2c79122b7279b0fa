#pragma once
// How large a page layout may be. A layout is a tree of splits read (and
// later laid out, painted and freed) by calls that nest once per split, so a
// page handed to a user with thousands of splits one inside another would
// freeze the terminal or overflow its stack. No screen can show a page
// beyond these bounds: such a layout is refused before the page shown is
// touched.

#include <cstdint>
#include <string>

class QvSerialize;

namespace qvpanel {

// Cut lines of one node: no cut of the system makes more than four; a
// document asking for more is cut down to this rather than build a huge tree.
inline constexpr int kMaxCutLines = 64;
// Splits one inside another.
inline constexpr int kMaxPageDepth = 64;
// Panes of one page.
inline constexpr int kMaxPagePanes = 1024;
// Bytes of a layout file: a page of kMaxPagePanes panes takes some hundreds
// of kilobytes. A larger file is refused before it is read.
inline constexpr std::uintmax_t kMaxPageFileBytes = 4u << 20;

// Measures the node tree under the archive's current element (the page's
// "QvNode0", read as QvNode::Load reads it) without building it, and stops
// as soon as a bound is passed. Empty when the layout fits; else the
// sentence why not.
std::string pageBeyondBounds(QvSerialize& archive);

}  // namespace qvpanel
