// The node element of a layout document: "QvNode<n>" with the cover count,
// the bands, and either the rectangle, the cut lines and the child elements,
// or the content's class name and the content's own elements.
#include <algorithm>
#include <cstdio>

#include "content_factory.h"
#include "page_bounds.h"
#include "qvnode.h"
#include "qvnodepanel.h"
#include "qvserialize.h"
#include "ui/soft_check.h"

namespace {

// Saves a node with its subtree to a layout archive and rebuilds it from one. Each node opens an
// element named after its serialize number and keeps it open while its children or content use the
// same archive. Store numbers the children from 0 in sibling order, and Load hands out the same
// numbers before descending, which is how both find the same elements. The cut line count decides
// the shape: 0 means a leaf with content, n means n + 1 children.
std::string formatted(const char* format, int number) {
    char buffer[1024];
    std::snprintf(buffer, 1023, format, number);
    return buffer;
}

std::string nodeName(int number) { return formatted("QvNode%d", number); }
std::string lineKey(std::size_t i, const char* end) {
    return formatted("CutLine%d", static_cast<int>(i)) + end;
}

}  // namespace

// Archive type 0 reads; every other type writes.
void QvNode::Serialize(QvSerialize& archive) {
    if (archive.ArchiveType() == 0) Load(archive);
    else Store(archive);
}

void QvNode::Store(QvSerialize& archive) {
    QvSerializeWrapper scope(archive, nodeName(serializeNumber), 1);
    if (!scope.IsOK()) return;
    scope.Set("show", static_cast<int>(coverCount));
    scope.Set("RightExpand", rightExpand);
    scope.Set("TopExpand", topExpand);
    scope.Set("BottomExpand", bottomExpand);
    if (!IsContent()) {
        scope.Set("RectLeft", static_cast<long>(rect.left));
        scope.Set("RectTop", static_cast<long>(rect.top));
        scope.Set("RectRight", static_cast<long>(rect.right));
        scope.Set("RectBottom", static_cast<long>(rect.bottom));
        scope.Set("CutLineNumber", static_cast<int>(cutLines.size()));
        for (std::size_t i = 0; i < cutLines.size(); ++i) {
            scope.Set(lineKey(i, "1x"), static_cast<long>(cutLines[i].GetStart().x));
            scope.Set(lineKey(i, "1y"), static_cast<long>(cutLines[i].GetStart().y));
            scope.Set(lineKey(i, "2x"), static_cast<long>(cutLines[i].GetEnd().x));
            scope.Set(lineKey(i, "2y"), static_cast<long>(cutLines[i].GetEnd().y));
        }
        // Numbering afresh on every store leaves no gaps, whatever numbers the children had
        // before; Load looks for exactly 0 to n.
        int number = 0;
        for (QvNode* child : Children()) {
            child->SetSerializeNumber(number++);
            child->Store(archive);
        }
    } else {
        // Load tells a leaf from a cut node by this count alone, so a leaf has to write the zero.
        scope.Set("CutLineNumber", 0);
        scope.Set("ClassName", std::string(content ? content->GetRuntimeClassName() : "QvContent"));
        if (content) content->Serialize(archive);
    }
}

void QvNode::Load(QvSerialize& archive) {
    QvSerializeWrapper scope(archive, nodeName(serializeNumber), 1);
    if (!scope.IsOK()) return;

    // The old content goes only after the element was found, so a node whose element is missing
    // keeps its state. The lists are emptied because the loops below append to them.
    delete content;
    content = nullptr;
    cutLines.clear();
    ratios.clear();

    int show = coverCount;
    scope.Get("show", show);
    coverCount = static_cast<std::uint16_t>(show);
    scope.Get("RightExpand", rightExpand);
    scope.Get("TopExpand", topExpand);
    scope.Get("BottomExpand", bottomExpand);
    int n = 0;
    scope.Get("CutLineNumber", n);
    // Bounds both the line loop and the number of child nodes created. A negative count becomes 0
    // and loads as a leaf.
    n = std::clamp(n, 0, qvpanel::kMaxCutLines);

    if (n > 0) {
        long left = 0, top = 0, right = 0, bottom = 0;
        scope.Get("RectLeft", left);
        scope.Get("RectTop", top);
        scope.Get("RectRight", right);
        scope.Get("RectBottom", bottom);
        rect = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)};
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            // A coordinate the document lacks counts as 0.
            long x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            scope.Get(lineKey(i, "1x"), x1);
            scope.Get(lineKey(i, "1y"), y1);
            scope.Get(lineKey(i, "2x"), x2);
            scope.Get(lineKey(i, "2y"), y2);
            cutLines.emplace_back(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2),
                                  static_cast<int>(y2));
        }
        // Ratios from the stored geometry; an empty rectangle gives equal parts
        // instead of a division by zero.
        const plat::Rect inner = GetInerRect(rect);
        // The first line's direction is used for all lines of the node.
        const bool rows = cutLines.front().IsHorizon();
        const int extent = rows ? inner.height() : inner.width();
        for (std::size_t i = 0; i < cutLines.size(); ++i) {
            if (extent == 0) {
                // With two lines the ratios are 1/3 and 2/3.
                ratios.push_back(static_cast<double>(i + 1) / (cutLines.size() + 1));
            } else {
                const int c = rows ? cutLines[i].GetStart().y - inner.top : cutLines[i].GetStart().x - inner.left;
                // A ratio is the line's distance from the inner edge, not the size of one pane:
                // with inner.top 100, height 400 and a line at y 200 it is 0.25.
                ratios.push_back(static_cast<double>(c) / extent);
            }
        }
        for (int k = 0; k <= n; ++k) {
            auto* child = new QvNode(panel);
            // The child joins the tree before it loads, because its own children are appended
            // beneath it. Its number must also be set first, since Load builds the element name
            // from it.
            panel->AddChildNode(this, child);
            child->SetSerializeNumber(k);
            child->Load(archive);
        }
        return;
    }

    std::string className;
    scope.Get("ClassName", className);
    QvContent* created = qvpanel::createContent(className);
    if (created == nullptr) {
        // A content of a library that is not loaded: the pane stays plain.
        if (!className.empty())
            plat::softFailure("layout content", "no content class \"" + className + "\"; the pane stays empty");
        created = new QvContent;
    }
    // The content reads its values before it is created on the host window, and the node refers to
    // it only after both steps.
    created->Serialize(archive);
    created->Create(panel->GetWnd());
    content = created;
}

// Refreshes only the cover counts and the contents' values; geometry and class names are not
// written. The existing serialize numbers are used as they are, so they must still match the
// elements in the archive.
void QvNode::SaveToMemory(QvSerialize& archive) {
    QvSerializeWrapper scope(archive, nodeName(serializeNumber), 1);
    if (!scope.IsOK()) return;
    scope.MemSet("show", static_cast<int>(coverCount));
    if (IsContent()) {
        if (content) content->SaveToMemory(archive);
        return;
    }
    for (QvNode* child : Children()) child->SaveToMemory(archive);
}
