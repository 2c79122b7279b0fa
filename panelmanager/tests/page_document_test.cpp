#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "panel_codes.h"
#include "qvserialize.h"
#include "temp_folder.h"
#include "test_page.h"
#include "text/xml_text.h"
#include "ui/soft_check.h"

namespace {

using paneltest::journal;
using paneltest::PageTest;
using paneltest::ProbeContent;

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>";

// A page of `depth` levels of splits, each node cut by `lines` lines into
// lines + 1 parts; `full`: every part is split again, else only the first.
std::string splitPage(int depth, int lines, bool full) {
    const std::string cut = "<show>0</show><RectLeft>0</RectLeft><RectTop>0</RectTop><RectRight>800</RectRight>"
                            "<RectBottom>600</RectBottom><CutLineNumber>" +
                            std::to_string(lines) +
                            "</CutLineNumber><CutLine01x>0</CutLine01x><CutLine01y>300</CutLine01y>"
                            "<CutLine02x>800</CutLine02x><CutLine02y>300</CutLine02y>";
    const std::string leafBody = "<show>0</show><CutLineNumber>0</CutLineNumber><ClassName>QvContent</ClassName>";
    const auto node = [](int number, const std::string& body) {
        const std::string name = "QvNode" + std::to_string(number);
        return "<" + name + ">" + body + "</" + name + ">";
    };
    std::string leaves;
    for (int k = 1; k <= lines; ++k) leaves += node(k, leafBody);
    std::string tree;
    if (full) {
        // Built from the leaves up: a few levels, each a copy of the one below.
        std::string below = leafBody;
        for (int level = 0; level < depth; ++level) {
            std::string body = cut;
            for (int k = 0; k <= lines; ++k) body += node(k, below);
            below = std::move(body);
        }
        tree = node(0, below);
    } else {
        // Only the first part is split again: each level opens before the
        // levels below it and closes after them.
        std::string opening, closing;
        for (int level = 0; level < depth; ++level) {
            opening += "<QvNode0>" + cut;
            closing += leaves + "</QvNode0>";
        }
        tree = opening + node(0, leafBody) + closing;
    }
    return std::string(kDeclaration) + "\n<QvNodePanel><selectNode>0</selectNode><link></link>" + tree +
           "</QvNodePanel>";
}

class DocumentTest : public PageTest {
protected:
    // Two rows; the lower one cut into two columns, its right pane active.
    void buildTwoRowsLowerSplit() {
        panel->CutActiveNode(UM_CUT2ROWS);
        click(100, 500);
        panel->CutActiveNode(UM_CUT2COLS);
        fillWithProbes();
        click(600, 500);
    }
    bool store(QvNodePanel& page, const std::string& path) {
        QvSerialize archive(path, 1);
        return page.Serialize(archive);
    }
    bool load(QvNodePanel& page, const std::string& path) {
        QvSerialize archive(path, 0);
        return page.Serialize(archive);
    }
    std::string text(const std::string& path) const { return TempFolder::read(path); }

    TempFolder folder;
    std::string path = folder.file("page.pag");
};

TEST_F(DocumentTest, StoredPageNamesItsNodesByPositionAmongSiblings) {
    buildTwoRowsLowerSplit();
    ASSERT_EQ(panel->GetActiveContent(), probe(2));
    ASSERT_TRUE(store(*panel, path));
    const std::string doc = text(path);
    EXPECT_EQ(doc.rfind(kDeclaration, 0), 0u);
    EXPECT_NE(doc.find("<selectNode>2</selectNode>"), std::string::npos);
    EXPECT_NE(doc.find("<link></link>"), std::string::npos);

    // Walk the element tree: QvNode0 > (QvNode0 leaf, QvNode1 > (QvNode0, QvNode1)).
    QvSerialize archive(path, 0);
    QvSerializeWrapper root(archive, "QvNodePanel", 0);
    ASSERT_TRUE(root.IsOK());
    QvSerializeWrapper top(archive, "QvNode0", 1);
    ASSERT_TRUE(top.IsOK());
    int lines = -1;
    top.Get("CutLineNumber", lines);
    EXPECT_EQ(lines, 1);
    long y = 0;
    EXPECT_TRUE(top.Get("CutLine01y", y));
    EXPECT_EQ(y, 300);
    {
        QvSerializeWrapper upper(archive, "QvNode0", 1);
        ASSERT_TRUE(upper.IsOK());
        std::string cls;
        upper.Get("ClassName", cls);
        EXPECT_EQ(cls, "ProbeContent");
    }
    QvSerializeWrapper lower(archive, "QvNode1", 1);
    ASSERT_TRUE(lower.IsOK());
    QvSerializeWrapper right(archive, "QvNode1", 1);
    ASSERT_TRUE(right.IsOK());
    QvSerializeWrapper probeElement(archive, "Probe", 1);
    std::string name;
    probeElement.Get("Name", name);
    EXPECT_EQ(name, "p2");
}

TEST_F(DocumentTest, RoundTripGivesTheSameTreeSelectionLinksAndSettings) {
    buildTwoRowsLowerSplit();
    panel->GetNodeByIndex(1)->SetRightExpand(true);
    panel->GetNodeByIndex(2)->Show(true);
    probe(0)->color = 0x123456;
    panel->linkTexts = {"0", "2", "1", "2"};
    ASSERT_TRUE(store(*panel, path));
    const std::string first = text(path);

    plat::Window other;
    other.create(nullptr, plat::Rect::fromSize(0, 0, 800, 600), plat::ws::Frameless);
    QvNodePanel loaded(&other, false);
    ASSERT_TRUE(load(loaded, path));
    ASSERT_EQ(loaded.GetLeafNodes().size(), 3u);
    EXPECT_EQ(loaded.GetActiveNode(), loaded.GetNodeByIndex(2));
    EXPECT_TRUE(loaded.GetNodeByIndex(1)->HasRightExpand());
    EXPECT_FALSE(loaded.GetNodeByIndex(2)->IsShow());
    auto* p0 = dynamic_cast<ProbeContent*>(loaded.GetContentByIndex(0));
    auto* p1 = dynamic_cast<ProbeContent*>(loaded.GetContentByIndex(1));
    auto* p2 = dynamic_cast<ProbeContent*>(loaded.GetContentByIndex(2));
    ASSERT_TRUE(p0 && p1 && p2);
    EXPECT_EQ(p0->color, 0x123456u);
    EXPECT_EQ(p2->Name(), "p2");
    EXPECT_EQ(p0->GetLinkInfo(), std::vector<QvContent*>{p2});
    EXPECT_EQ(p1->GetLinkInfo(), std::vector<QvContent*>{p2});
    EXPECT_EQ(p2->Fetches(), 1);  // every pane fetches after a load
    EXPECT_EQ(p0->GetParentWnd(), &other);

    const std::string second = folder.file("again.pag");
    ASSERT_TRUE(store(loaded, second));
    EXPECT_EQ(text(second), first);
    other.destroy();
}

TEST_F(DocumentTest, LoadingIntoAnotherSizeKeepsProportions) {
    buildTwoRowsLowerSplit();
    ASSERT_TRUE(store(*panel, path));
    plat::Window small;
    small.create(nullptr, plat::Rect::fromSize(0, 0, 408, 300), plat::ws::Frameless);
    QvNodePanel loaded(&small, false);
    ASSERT_TRUE(load(loaded, path));
    EXPECT_EQ(loaded.GetRect(), (plat::Rect{0, 0, 408, 300}));
    const QvNode* root = loaded.GetRootNode();
    EXPECT_EQ(root->GetCutLines()[0].GetY(), 150);
    const QvNode* lower = loaded.GetParentNode(loaded.GetNodeByIndex(1));
    EXPECT_EQ(lower->GetCutLines()[0].GetX(), 4 + 200);
    EXPECT_EQ(loaded.GetNodeByIndex(2)->GetRect(), (plat::Rect{205, 151, 404, 300}));
    small.destroy();
}

// Hand-written documents around one page of two columns.
std::string document(const std::string& head, const std::string& firstLeaf, const std::string& rect) {
    return std::string(kDeclaration) + "<QvNodePanel>" + head +
           "<QvNode0><show>0</show><RightExpand>0</RightExpand><TopExpand>0</TopExpand>"
           "<BottomExpand>0</BottomExpand>" + rect +
           "<CutLineNumber>1</CutLineNumber><CutLine01x>400</CutLine01x><CutLine01y>0</CutLine01y>"
           "<CutLine02x>400</CutLine02x><CutLine02y>600</CutLine02y>"
           "<QvNode0><CutLineNumber>0</CutLineNumber>" + firstLeaf + "</QvNode0>"
           "<QvNode1><CutLineNumber>0</CutLineNumber><ClassName>ProbeContent</ClassName>"
           "<Probe><Name>second</Name></Probe></QvNode1>"
           "</QvNode0></QvNodePanel>";
}
const std::string kRect = "<RectLeft>0</RectLeft><RectTop>0</RectTop><RectRight>800</RectRight><RectBottom>600</RectBottom>";
const std::string kProbeLeaf = "<ClassName>ProbeContent</ClassName><Probe><Name>first</Name></Probe>";

TEST_F(DocumentTest, LinksPairUpAndIgnoreWhatLiesBeyondTheLeaves) {
    struct Row {
        const char* link;
        bool firstLinksSecond;
        std::vector<std::string> kept;
    };
    const Row rows[] = {
        {"0-1,2", true, {"0", "1"}},
        {"0-1,5-0,-1-1", true, {"0", "1", "5", "0", "1", "1"}},
        {"x-1", true, {"x", "1"}},  // "x" reads as 0: pane 0 to pane 1
        {"", false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.link);
        TempFolder::write(path, document(std::string("<link>") + row.link + "</link>", kProbeLeaf, kRect));
        const auto before = plat::softFailureCount();
        ASSERT_TRUE(load(*panel, path));
        // A pair naming no pane is skipped, and said.
        EXPECT_EQ(plat::softFailureCount() > before, row.kept.size() > 2);
        EXPECT_EQ(panel->linkTexts, row.kept);
        const bool linked = probe(0)->GetLinkInfo() == std::vector<QvContent*>{probe(1)};
        EXPECT_EQ(linked, row.firstLinksSecond);
    }
}

TEST_F(DocumentTest, UnknownOrForeignClassNamesLoadAsEmptyPanes) {
    for (const char* cls : {"<ClassName>NoSuchContent</ClassName>", "<ClassName>QvNodePanel</ClassName>",
                            "<ClassName>ForeignObject</ClassName>", "<ClassName>Object</ClassName>", ""}) {
        SCOPED_TRACE(cls);
        TempFolder::write(path, document("<selectNode>1</selectNode>", cls, kRect));
        const auto before = plat::softFailureCount();
        ASSERT_TRUE(load(*panel, path));
        EXPECT_EQ(plat::softFailureCount() > before, *cls != '\0') << "a named class that is not there is said";
        ASSERT_EQ(panel->GetLeafNodes().size(), 2u);
        EXPECT_STREQ(panel->GetContentByIndex(0)->GetRuntimeClassName(), "QvContent");
        ASSERT_NE(probe(1), nullptr);
        EXPECT_EQ(probe(1)->Name(), "second");
        EXPECT_EQ(panel->GetActiveContent(), probe(1));
    }
    EXPECT_EQ(paneltest::ForeignObject::constructed, 0);
}

TEST_F(DocumentTest, MissingRootLeavesThePageUnchanged) {
    panel->CutActiveNode(UM_CUT2COLS);
    QvNode* root = panel->GetRootNode();
    TempFolder::write(path, std::string(kDeclaration) + "<Other />");
    for (const std::string& file : {path, folder.file("missing.pag")}) {
        SCOPED_TRACE(file);
        const auto before = plat::softFailureCount();
        EXPECT_FALSE(load(*panel, file));
        EXPECT_GT(plat::softFailureCount(), before) << "a layout that cannot be used is said";
        EXPECT_EQ(panel->GetRootNode(), root);
        EXPECT_EQ(panel->GetLeafNodes().size(), 2u);
    }
    // A file cut short is said as well.
    TempFolder::write(path, std::string(kDeclaration) + "<QvNodePanel><QvNode0>");
    const auto before = plat::softFailureCount();
    QvSerialize archive(path, 0);
    EXPECT_FALSE(archive.IsOK());
    EXPECT_GT(plat::softFailureCount(), before);
}

TEST_F(DocumentTest, OddDocumentsStillGiveAUsablePage) {
    // No rectangle: equal parts instead of a division by zero.
    TempFolder::write(path, document("", kProbeLeaf, ""));
    ASSERT_TRUE(load(*panel, path));
    EXPECT_DOUBLE_EQ(panel->GetRootNode()->GetRatios()[0], 0.5);
    EXPECT_EQ(panel->GetRootNode()->GetCutLines()[0].GetX(), 400);

    // A selection beyond the leaves selects the first pane.
    TempFolder::write(path, document("<selectNode>9</selectNode>", kProbeLeaf, kRect));
    ASSERT_TRUE(load(*panel, path));
    EXPECT_EQ(panel->GetActiveNode(), panel->GetNodeByIndex(0));
    EXPECT_TRUE(panel->GetNodeByIndex(0)->IsActive());

    // A node asking for a huge number of lines gets at most 64.
    TempFolder::write(path, std::string(kDeclaration) +
                                "<QvNodePanel><QvNode0><CutLineNumber>1000000</CutLineNumber></QvNode0></QvNodePanel>");
    ASSERT_TRUE(load(*panel, path));
    EXPECT_EQ(panel->GetLeafNodes().size(), 65u);

    // A missing node element leaves an empty pane.
    TempFolder::write(path, std::string(kDeclaration) + "<QvNodePanel />");
    ASSERT_TRUE(load(*panel, path));
    EXPECT_EQ(panel->GetLeafNodes().size(), 1u);
    EXPECT_STREQ(panel->GetActiveContent()->GetRuntimeClassName(), "QvContent");
}

TEST_F(DocumentTest, InPlaceUpdateTouchesOnlyCoverCountsAndContents) {
    buildTwoRowsLowerSplit();
    panel->linkTexts = {"0", "1"};
    ASSERT_TRUE(store(*panel, path));
    QvSerialize archive(path, 0);
    ASSERT_TRUE(load(*panel, path));

    panel->GetNodeByIndex(1)->Show(true);
    probe(2)->name = "renamed";
    probe(0)->Enable(0);
    panel->linkTexts.clear();
    panel->SaveToMemory(archive);
    ASSERT_TRUE(archive.Save());

    const std::string doc = text(path);
    EXPECT_NE(doc.find("<show>1</show>"), std::string::npos);
    EXPECT_NE(doc.find("<Name>renamed</Name>"), std::string::npos);
    EXPECT_NE(doc.find("<link>0-1</link>"), std::string::npos);  // links are not updated
    // An int missing from its element is appended by the update.
    EXPECT_NE(doc.find("<IsVisible>0</IsVisible>"), std::string::npos);
}

TEST_F(DocumentTest, FailedSaveIsReported) {
    EXPECT_FALSE(store(*panel, folder.file("no/such/folder/page.pag")));
}

}  // namespace

namespace {

// A page handed to a user that no screen can show, its splits nested
// thousands deep (read one call a level, they outrun the stack) or its
// panes by the thousand (laid out, they hold the terminal), is refused with
// the reason, the page shown kept; pages up to the bounds open.
TEST_F(DocumentTest, APageBeyondWhatAScreenCanShowIsRefusedAndThePageKept) {
    const struct {
        const char* name;
        std::string page;
        const char* refusal;
    } refused[] = {
        {"10,000 splits nested", splitPage(10000, 1, false), "nested deeper than 256 levels"},
        {"6,300 splits nested", splitPage(6300, 1, false), "nested deeper than 256 levels"},
        {"100 splits nested", splitPage(100, 1, false), "more than 64 splits one inside another"},
        {"65 splits nested", splitPage(65, 1, false), "more than 64 splits one inside another"},
        {"4,225 panes", splitPage(2, 64, true), "more than 1024 panes"},
        {"1,089 panes", splitPage(2, 32, true), "more than 1024 panes"},
    };
    buildTwoRowsLowerSplit();
    ProbeContent* active = probe(2);
    ASSERT_EQ(panel->GetActiveContent(), active);
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        TempFolder::write(path, row.page);
        EXPECT_FALSE(load(*panel, path));
        EXPECT_NE(panel->LastLoadError().find(row.refusal), std::string::npos) << panel->LastLoadError();
        EXPECT_EQ(panel->LastLoadError().rfind(path, 0), 0u) << "the file is named";
        EXPECT_EQ(panel->GetLeafNodes().size(), 3u) << "the page shown is kept";
        EXPECT_EQ(panel->GetActiveContent(), active);
    }

    const struct {
        const char* name;
        std::string page;
        std::size_t panes;
    } opened[] = {
        {"64 splits nested", splitPage(64, 1, false), 65},
        {"256 panes", splitPage(2, 15, true), 256},
    };
    for (const auto& row : opened) {
        SCOPED_TRACE(row.name);
        TempFolder::write(path, row.page);
        EXPECT_TRUE(load(*panel, path)) << panel->LastLoadError();
        EXPECT_TRUE(panel->LastLoadError().empty());
        EXPECT_EQ(panel->GetLeafNodes().size(), row.panes);
    }
}

// Written at every close, a page stays one document with one declaration:
// the second writing on is byte for byte the first; a page grown by a build
// that added a declaration at every run still opens and is written whole
// with one.
TEST_F(DocumentTest, APageWrittenAtEveryCloseKeepsOneDeclaration) {
    buildTwoRowsLowerSplit();
    ASSERT_TRUE(store(*panel, path));
    const auto declarations = [](const std::string& text) {
        int n = 0;
        for (std::size_t at = text.find("<?xml"); at != std::string::npos; at = text.find("<?xml", at + 1)) ++n;
        return n;
    };
    const auto closeRun = [&] {
        // What the terminal does with a page shown: loaded into an archive
        // kept open, updated in place at the close, written back.
        QvSerialize archive(path, 0);
        EXPECT_TRUE(panel->Serialize(archive)) << panel->LastLoadError();
        fillWithProbes();
        panel->SaveToMemory(archive);
        EXPECT_TRUE(archive.Save());
        return text(path);
    };
    const std::string second = (closeRun(), closeRun());
    for (int run = 3; run <= 10; ++run) EXPECT_EQ(closeRun(), second) << "run " << run;
    EXPECT_EQ(declarations(second), 1);
    TiXmlDocument check;
    EXPECT_TRUE(plat::xml::parse(check, second, "page")) << plat::xml::errorText(check);

    // Six declarations, as five runs of the old build left them.
    std::string grown = second;
    for (int i = 0; i < 5; ++i) grown.insert(0, std::string(kDeclaration) + "\n");
    TempFolder::write(path, grown);
    EXPECT_EQ(closeRun(), second);
}

}  // namespace
