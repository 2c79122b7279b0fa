/*
 * Checks the base class of pane contents: its answers before anything is attached, the bitmap
 * cache shared by Paint and SetRect, the border, and the visibility flag in layout files. Contents
 * exchange goods in two ways: Notify passes a pair of numbers to linked contents, while a static
 * share is visible to all of them. The share and the probe journal outlive a single test, so tests
 * that use them restore or clear them. The last test creates contents by class name.
 */
#include <gtest/gtest.h>

#include "content_factory.h"
#include "qvcontent.h"
#include "qvserialize.h"
#include "temp_folder.h"
#include "test_page.h"
#include "ui/canvas.h"

namespace {

using paneltest::ProbeContent;

// Opens the protected helpers of the base for the tests.
class OpenContent : public QvContent {
public:
    using QvContent::draw_Border;
    using QvContent::initfromshare;
    using QvContent::PrepareDC;
    // Only stores the margins. They take effect at the next SetRect, so call this first.
    void SetMargins(plat::Rect m) { margins = m; }
    bool Cached() const { return paintCached; }
    plat::Size CacheSize() const { return paintBitmap.size(); }
    // Lends the canvas; the content keeps ownership.
    plat::Canvas* CacheCanvas() const { return paintDC.get(); }
    int Visible() const { return enabled; }
};

TEST(ContentTest, FreshContentHandlesNothing) {
    QvContent c;
    // Here -1 means that the content did not handle the message.
    EXPECT_EQ(c.DealStandardMessage(45001, {}), -1);
    EXPECT_EQ(c.DealCommandMessage(1), -1);
    EXPECT_EQ(c.DealCustomizedMessage(45421, {}), -1);
    EXPECT_FALSE(c.IsCanActive());
    EXPECT_EQ(c.GetFixedHeight(), 0);
    EXPECT_EQ(c.GetFixedWidth(), 0);
    EXPECT_EQ(c.get_goods_info().goods_id, 0u);
    EXPECT_EQ(c.get_goods_info().block_id, 0u);
    EXPECT_EQ(c.IsEnabled(), 1);
    EXPECT_FALSE(c.get_border());
    // Creating without a parent fails and leaves the content without a parent window.
    EXPECT_FALSE(c.Create(nullptr));
    EXPECT_EQ(c.GetParentWnd(), nullptr);
    EXPECT_STREQ(c.GetRuntimeClassName(), "QvContent");
}

TEST(ContentTest, SetRectGrowsByMarginsAndDropsThePaintCache) {
    paneltest::app();
    OpenContent c;
    c.SetMargins({1, 2, 3, 4});
    // Each side moves outwards by its own margin: 10-1, 10-2, 110+3 and 60+4.
    c.SetRect({10, 10, 110, 60});
    EXPECT_EQ(c.get_Rect(), (plat::Rect{9, 8, 113, 64}));

    plat::Image target(200, 200);
    plat::Canvas dc(target);
    c.Paint(&dc, {0, 0, 200, 200});
    ASSERT_TRUE(c.Cached());
    // The cache covers the grown rectangle, 113-9 by 64-8, not the one passed to SetRect.
    EXPECT_EQ(c.CacheSize(), (plat::Size{104, 56}));
    c.SetRect({0, 0, 20, 30});
    EXPECT_FALSE(c.Cached());
    // SetRect only discards the cache; this Paint builds it again at the new size, 20+1+3 by
    // 30+2+4.
    c.Paint(&dc, {0, 0, 200, 200});
    EXPECT_EQ(c.CacheSize(), (plat::Size{24, 36}));

    c.SetMargins({});
    c.SetRect({5, 5, 5, 5});  // an empty pane still gets a usable cache
    c.Paint(&dc, {0, 0, 200, 200});
    ASSERT_NE(c.CacheCanvas(), nullptr);
    EXPECT_TRUE(c.CacheCanvas()->isValid());
}

TEST(ContentTest, ActiveFlagFollowsTheGivenContent) {
    QvContent a, b;
    a.SetActiveContent(&a);
    EXPECT_TRUE(a.IsActive());
    // A content compares the given pointer with itself, so naming another one makes it inactive.
    a.SetActiveContent(&b);
    EXPECT_FALSE(a.IsActive());
    // Activated again first, otherwise the null call would have nothing to switch off.
    a.SetActiveContent(&a);
    a.SetActiveContent(nullptr);
    EXPECT_FALSE(a.IsActive());
}

TEST(ContentTest, NotifyReachesTheLinkedContentsInOrder) {
    paneltest::journal().clear();
    ProbeContent source("s"), x("x"), y("y"), z("z");
    source.Notify({1, 2});  // no links: nothing
    source.AddLinkInfo(&x);
    // The list is given as z, y so that the journal shows list order, not order of declaration.
    // The earlier link to x must be gone.
    source.AddLinkInfo(std::vector<QvContent*>{&z, &y});  // replaces
    source.Notify({600000, 7});
    EXPECT_EQ(paneltest::journal(), (std::vector<std::string>{"z:link", "y:link"}));
    ASSERT_EQ(y.received.size(), 1u);
    EXPECT_EQ(y.received[0].goods_id, 600000u);
    EXPECT_EQ(y.received[0].block_id, 7u);
    EXPECT_TRUE(x.received.empty());
    EXPECT_EQ(source.GetLinkInfo(), (std::vector<QvContent*>{&z, &y}));
}

TEST(ContentTest, ShareIsCopiedWholeAndContentsTakeOnlyItsNumbers) {
    // A copy, not a reference: GetShare returns the live object, which this test overwrites and
    // changes in place. It is put back at the end so that later tests do not see these values.
    const QvShare saved = QvContent::GetShare();
    QvShare s;
    s.goods_id = 600000;
    s.block_id = 262150;
    s.text1 = L"page.pag";
    s.text5 = L"浦发银行(600000)";
    QvContent::SetShare(s);
    EXPECT_EQ(QvContent::GetShare(), s);

    OpenContent c;
    // Takes over the two numbers only; the texts of the share have no counterpart in the goods
    // info.
    c.initfromshare();
    EXPECT_EQ(c.get_goods_info().goods_id, 600000u);
    EXPECT_EQ(c.get_goods_info().block_id, 262150u);
    QvContent::GetShare().goods_id = 1;  // changed in place
    EXPECT_EQ(QvContent::GetShare().goods_id, 1u);
    QvContent::SetShare(saved);
}

TEST(ContentTest, BorderIsDrawnOnePixelInsideOnlyWhenSet) {
    paneltest::app();
    OpenContent c;
    plat::Image img(20, 20);
    img.fill(0xFFFFFF);
    {
        // The canvas lives in its own scope so that drawing has ended before the pixels are read.
        plat::Canvas dc(img);
        c.draw_Border(&dc, {0, 0, 20, 20}, plat::rgb(255, 0, 0));
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(img.pixelColor(i, 1), 0xFFFFFFu);

    c.set_border(true);
    {
        plat::Canvas dc(img);
        c.draw_Border(&dc, {0, 0, 20, 20}, plat::rgb(255, 0, 0));
    }
    const plat::Color red = plat::rgb(255, 0, 0);
    // For the rectangle 0 to 20 the lines run at 1 and 19. The outermost row and column at 0 stay
    // white, and so does the inside.
    EXPECT_EQ(img.pixelColor(5, 1), red);    // top
    EXPECT_EQ(img.pixelColor(1, 5), red);    // left
    EXPECT_EQ(img.pixelColor(19, 5), red);   // right (one inside the exclusive edge)
    EXPECT_EQ(img.pixelColor(5, 19), red);   // bottom
    EXPECT_EQ(img.pixelColor(1, 19), red);   // bottom-left corner
    EXPECT_EQ(img.pixelColor(0, 0), 0xFFFFFFu);
    EXPECT_EQ(img.pixelColor(10, 10), 0xFFFFFFu);
}

TEST(ContentTest, PrepareDcMapsTheRectangleToTheOrigin) {
    paneltest::app();
    plat::Image img(50, 40);
    plat::Canvas dc(img);
    OpenContent::PrepareDC(&dc, {100, 200, 150, 240});
    // Logical and device units stay one to one and only the origin moves: 149-100 = 49 and 239-200
    // = 39.
    EXPECT_EQ(dc.logicalToDevice({100, 200}), (plat::Point{0, 0}));
    EXPECT_EQ(dc.logicalToDevice({149, 239}), (plat::Point{49, 39}));
    // A null canvas must be accepted without effect.
    OpenContent::PrepareDC(nullptr, {0, 0, 1, 1});
    OpenContent::PrepareDC(&dc, {7, 7, 7, 7});  // empty: no zero extent
    EXPECT_EQ(dc.logicalToDevice({8, 8}), (plat::Point{1, 1}));
}

TEST(ContentTest, VisibilityElementIsReadButOnlyUpdatedInPlace) {
    TempFolder folder;
    const std::string path = folder.file("v.xml");
    OpenContent c;
    {
        QvSerialize store(path, 1);
        QvSerializeWrapper root(store, "R", 0);
        // Writes the element without an IsVisible value, as the check below shows. A null element
        // name must be accepted too.
        c.Serialize(store, "Box");
        c.Serialize(store, nullptr);
    }
    EXPECT_NE(TempFolder::read(path).find("<Box />"), std::string::npos);

    TempFolder::write(path, "<R><Box><IsVisible>0</IsVisible></Box></R>");
    {
        QvSerialize load(path, 0);
        QvSerializeWrapper root(load, "R", 0);
        c.Serialize(load, "Box");
        EXPECT_EQ(c.Visible(), 0);
        // Differs from the loaded 0, so the 1 found in the file can only come from the in-place
        // update. An element that does not exist is not created by it.
        c.Enable(1);
        c.SaveToMemory(load, "Box");
        c.SaveToMemory(load, "Missing");
        load.Save();
    }
    EXPECT_NE(TempFolder::read(path).find("<IsVisible>1</IsVisible>"), std::string::npos);
    EXPECT_EQ(TempFolder::read(path).find("Missing"), std::string::npos);
}

TEST(ContentTest, ClassesAreCreatedByRegisteredName) {
    // The caller owns the created object. The dynamic_cast confirms the real type behind the base
    // pointer.
    std::unique_ptr<QvContent> probe(qvpanel::createContent("ProbeContent"));
    ASSERT_NE(dynamic_cast<ProbeContent*>(probe.get()), nullptr);
    EXPECT_STREQ(probe->GetRuntimeClassName(), "ProbeContent");
    std::unique_ptr<QvContent> base(qvpanel::createContent("QvContent"));
    EXPECT_NE(base, nullptr);
    EXPECT_EQ(qvpanel::createContent("QvNodePanel"), nullptr);
    EXPECT_EQ(qvpanel::createContent(""), nullptr);
    EXPECT_EQ(qvpanel::createContent("Object"), nullptr);
    EXPECT_EQ(qvpanel::createContent("ForeignObject"), nullptr);
    // The counter shows that a class which is not a content is refused before an object of it is
    // built.
    EXPECT_EQ(paneltest::ForeignObject::constructed, 0);
}

}  // namespace
