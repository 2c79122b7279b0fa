/*
 * Walks the saved split tree depth first with one shared Measure, counting leaves and noting the
 * deepest level, then words the limit that was passed. Each node's scope stays open while its
 * children are read.
 */
#include "page_bounds.h"

#include <algorithm>
#include <string>

#include "qvserialize.h"

namespace qvpanel {

namespace {

struct Measure {
    int deepest = 0;
    int panes = 0;
    bool beyond() const { return deepest > kMaxPageDepth || panes > kMaxPagePanes; }
};

// Calls itself once per split, stopping past kMaxPageDepth.
void measureNode(QvSerialize& archive, int number, int depth, Measure& measure) {
    // Noted before the test, so a node at depth 65 trips the limit without being read.
    measure.deepest = std::max(measure.deepest, depth);
    if (measure.beyond()) return;
    QvSerializeWrapper scope(archive, "QvNode" + std::to_string(number), 1);
    int lines = 0;
    if (scope.IsOK()) scope.Get("CutLineNumber", lines);
    lines = std::clamp(lines, 0, kMaxCutLines);
    if (lines == 0) {
        // A leaf, or a node the document lacks: an empty pane.
        ++measure.panes;
        return;
    }
    // One cut line leaves two children: three lines visit QvNode0 to QvNode3.
    for (int k = 0; k <= lines && !measure.beyond(); ++k) measureNode(archive, k, depth + 1, measure);
}

}  // namespace

std::string pageBeyondBounds(QvSerialize& archive) {
    Measure measure;
    measureNode(archive, 0, 0, measure);
    if (measure.deepest > kMaxPageDepth)
        return "the page nests more than " + std::to_string(kMaxPageDepth) + " splits one inside another";
    if (measure.panes > kMaxPagePanes)
        return "the page has more than " + std::to_string(kMaxPagePanes) + " panes";
    return {};
}

}  // namespace qvpanel
