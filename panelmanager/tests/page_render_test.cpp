#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "panel_codes.h"
#include "panel_resources.h"
#include "qvnode.h"
#include "system/system.h"
#include "temp_folder.h"
#include "test_page.h"
#include "testkit/support/test_environment.h"
#include "ui/canvas.h"

namespace {

using paneltest::PageTest;
using paneltest::ProbeContent;

// A page of three panes: a left column and a right column cut into two rows.
class RenderTest : public PageTest {
protected:
    RenderTest() {
        panel->CutActiveNode(UM_CUT2COLS);
        click(600, 300);
        panel->CutActiveNode(UM_CUT2ROWS);
        fillWithProbes();
        probe(0)->color = plat::rgb(200, 40, 40);
        probe(1)->color = plat::rgb(40, 200, 40);
        probe(2)->color = plat::rgb(40, 40, 200);
    }
};

TEST_F(RenderTest, ThreePanesWithTheirCutLines) {
    const plat::Color background = plat::rgb(10, 20, 30);
    qvpanel::setBackgroundColor(background);
    plat::Image image(800, 600);
    image.fill(0xFFFFFF);
    {
        plat::Canvas dc(image);
        panel->Paint(&dc, {0, 0, 800, 600});
    }
    qvpanel::setBackgroundColor(plat::rgb(0, 0, 0));

    const QvNode* root = panel->GetRootNode();
    const int column = root->GetCutLines()[0].GetX();  // 400
    const QvNode* right = panel->GetParentNode(panel->GetNodeByIndex(1));
    const int row = right->GetCutLines()[0].GetY();     // 300
    EXPECT_EQ(column, 400);
    EXPECT_EQ(row, 300);

    EXPECT_EQ(image.pixelColor(200, 300), plat::rgb(200, 40, 40));
    EXPECT_EQ(image.pixelColor(600, 150), plat::rgb(40, 200, 40));
    EXPECT_EQ(image.pixelColor(600, 450), plat::rgb(40, 40, 200));
    // The cut lines show as bands of background between the panes.
    EXPECT_EQ(image.pixelColor(column - 1, 100), background);
    EXPECT_EQ(image.pixelColor(column, 500), background);
    EXPECT_EQ(image.pixelColor(700, row - 1), background);
    EXPECT_EQ(image.pixelColor(700, row), background);
    // The side border is drawn from the installation's border picture: it
    // is painted, and none of the panes' own colour.
    const plat::Color side = image.pixelColor(1, 300);
    EXPECT_NE(side, plat::Color(0xFFFFFF));
    EXPECT_NE(side, plat::rgb(200, 40, 40));
    EXPECT_EQ(image.pixelColor(column - 2, 100), plat::rgb(200, 40, 40));
    EXPECT_EQ(image.pixelColor(column + 1, 100), plat::rgb(40, 200, 40));

    TempFolder folder;
    const std::string png = folder.file("page.png");
    ASSERT_TRUE(image.save(png));
    EXPECT_FALSE(plat::Image::load(png).isNull());
    // PANEL_RENDER_OUT=<file> keeps a copy of the render for a person to see.
    if (const char* out = std::getenv("PANEL_RENDER_OUT"); out && *out)
        std::filesystem::copy_file(png, out, std::filesystem::copy_options::overwrite_existing);
}

TEST_F(RenderTest, HiddenPanesAreNotPaintedAndTheirNeighbourCoversThem) {
    panel->ExpandToRight(panel->GetNodeByIndex(1), true);
    plat::Image image(800, 600);
    {
        plat::Canvas dc(image);
        panel->Paint(&dc, {0, 0, 800, 600});
    }
    EXPECT_EQ(image.pixelColor(600, 450), plat::rgb(40, 200, 40));
    EXPECT_EQ(image.pixelColor(700, 300), plat::rgb(40, 200, 40));
}

TEST_F(RenderTest, SkinnedStyleDrawsNoBackground) {
    panel->SetDrawActive(false);
    plat::Image image(800, 600);
    image.fill(0xFFFFFF);
    {
        plat::Canvas dc(image);
        panel->Paint(&dc, {0, 0, 800, 600});
    }
    // No line images installed: the cut between the panes stays unpainted.
    EXPECT_EQ(image.pixelColor(400, 100), 0xFFFFFFu);
    EXPECT_EQ(image.pixelColor(1, 100), 0xFFFFFFu);
    EXPECT_EQ(image.pixelColor(200, 100), plat::rgb(200, 40, 40));
}

}  // namespace

namespace {

// A host window that paints its page on WM_PAINT, as the programs do.
class PageWindow : public plat::Window {
public:
    QvNodePanel* page = nullptr;
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_PAINT && page && paintCanvas()) page->Paint(paintCanvas(), paintRect());
        return plat::Window::handleMessage(m);
    }
    ~PageWindow() override { destroy(); }
};

TEST(WindowRenderTest, HostWindowPaintsItsPageIntoItsBackBuffer) {
    paneltest::app();
    PageWindow window;
    ASSERT_TRUE(window.create(nullptr, plat::Rect::fromSize(0, 0, 640, 480), plat::ws::Frameless));
    QvNodePanel page(&window, false);
    window.page = &page;
    page.SetRect(window.clientRect());
    page.CutActiveNode(UM_CUT3COLS);
    int i = 0;
    const plat::Color colours[] = {plat::rgb(250, 0, 0), plat::rgb(0, 250, 0), plat::rgb(0, 0, 250)};
    for (QvNode* leaf : page.GetLeafNodes()) {
        auto* p = new ProbeContent;
        p->color = colours[i++];
        p->Create(&window);
        leaf->SetContent(p);
    }
    window.invalidate(true);
    const plat::Image shot = window.grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(100, 240), colours[0]);
    EXPECT_EQ(shot.pixelColor(320, 240), colours[1]);
    EXPECT_EQ(shot.pixelColor(540, 240), colours[2]);
    const int line = page.GetRootNode()->GetCutLines()[0].GetX();
    EXPECT_EQ(shot.pixelColor(line, 240), qvpanel::backgroundColor());
}

}  // namespace

namespace {

// Band and border images from a picture folder of our own.
class SkinRenderTest : public PageTest {
protected:
    SkinRenderTest() {
        const std::pair<const char*, plat::Color> pictures[] = {
            {"telescopicbg-h.png", plat::rgb(255, 255, 0)}, {"telescopic-t.png", plat::rgb(255, 0, 255)},
            {"telescopic-m.png", plat::rgb(0, 255, 255)},   {"line-h.png", plat::rgb(128, 0, 0)},
            {"boder-l.png", plat::rgb(0, 128, 0)},           {"boder-r.png", plat::rgb(0, 0, 128)}};
        for (const auto& [name, colour] : pictures) {
            plat::Image img(4, 2);
            img.fill(colour);
            img.save(folder.path() / name);
        }
        saved = qvpanel::pictureFolder();
        qvpanel::setPictureFolder(folder.path());
        panel = std::make_unique<QvNodePanel>(&host, false);  // reloads from the new folder
        panel->SetRect(host.clientRect());
        panel->CutActiveNode(UM_CUT2ROWS);
        fillWithProbes();
        panel->GetNodeByIndex(1)->SetTopExpand(true);
    }
    ~SkinRenderTest() override { qvpanel::setPictureFolder(saved); }

    plat::Image render() {
        plat::Image image(800, 600);
        image.fill(0xFFFFFF);
        plat::Canvas dc(image);
        panel->Paint(&dc, {0, 0, 800, 600});
        return image;
    }

    TempFolder folder;
    std::filesystem::path saved;
};

TEST_F(SkinRenderTest, TopBandShowsItsBackgroundAndTheArrowOfTheNeighboursState) {
    const int bandTop = panel->GetNodeByIndex(1)->GetRect().top;  // 301
    plat::Image shown = render();
    EXPECT_EQ(shown.pixelColor(100, bandTop + 4), plat::rgb(255, 255, 0));
    EXPECT_EQ(shown.pixelColor(400, bandTop), plat::rgb(255, 0, 255));  // the upper row is shown
    EXPECT_EQ(shown.pixelColor(100, bandTop + 9), 0x808080u);  // the content starts below the band

    panel->ExpandToTop(panel->GetNodeByIndex(1), true);
    const int top = panel->GetNodeByIndex(1)->GetRect().top;
    plat::Image hidden = render();
    EXPECT_EQ(hidden.pixelColor(400, top), plat::rgb(0, 255, 255));  // hidden: the other arrow
    // Plain style: side borders from their images.
    EXPECT_EQ(hidden.pixelColor(1, 300), plat::rgb(0, 128, 0));
    EXPECT_EQ(hidden.pixelColor(798, 300), plat::rgb(0, 0, 128));
}

// The side borders show their pictures stretched to the page's height, row
// for row as one stretch of the whole height shows them (give or take a row
// where the picture's rows meet: the borders are drawn in bands of rows),
// whatever the height.
TEST_F(SkinRenderTest, SideBordersShowTheirPicturesStretchedToThePage) {
    const plat::Color rows[] = {plat::rgb(200, 0, 0), plat::rgb(0, 200, 0), plat::rgb(0, 0, 200)};
    for (const char* name : {"boder-l.png", "boder-r.png"}) {
        plat::Image picture(4, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) picture.setPixel(x, y, 0xFF000000u | rows[y] | static_cast<unsigned>(x * 16));
        ASSERT_TRUE(picture.save(folder.path() / name));
    }
    qvpanel::setPictureFolder(folder.path());  // a new generation of pictures
    panel = std::make_unique<QvNodePanel>(&host, false);
    const plat::Image left = qvpanel::loadPicture("boder-l.png"), right = qvpanel::loadPicture("boder-r.png");
    for (int height : {600, 437, 95}) {
        SCOPED_TRACE(height);
        panel->SetRect({0, 0, 800, height});
        const plat::Image shown = render();
        plat::Image stretched(800, height);
        stretched.fill(0xFFFFFF);
        {
            plat::Canvas dc(stretched);
            dc.drawImage(left, {0, 0, 4, height});
            dc.drawImage(right, {796, 0, 800, height});
        }
        int unlike = 0;
        for (int y = 0; y < height; ++y)
            for (int x : {0, 1, 2, 3, 796, 797, 798, 799}) {
                bool near = false;
                for (int dy = -1; dy <= 1; ++dy)
                    near = near || (y + dy >= 0 && y + dy < height && shown.pixel(x, y) == stretched.pixel(x, y + dy));
                unlike += !near;
            }
        EXPECT_EQ(unlike, 0);
    }
}

TEST_F(SkinRenderTest, SkinnedStyleDrawsRowCutsAsImages) {
    panel->SetDrawActive(false);
    const int y = panel->GetRootNode()->GetCutLines()[0].GetY();
    plat::Image image = render();
    EXPECT_EQ(image.pixelColor(100, y), plat::rgb(128, 0, 0));
    EXPECT_EQ(image.pixelColor(100, y - 1), plat::rgb(128, 0, 0));
    EXPECT_EQ(image.pixelColor(1, 100), 0xFFFFFFu);  // no borders in the skinned style
}

}  // namespace

namespace {

// The installation's layout pictures: in the system data folder's pictures,
// each loading, the bands and their arrows as thick as a band.
TEST(LayoutPictures, TheInstallationHasEveryOneInItsSystemPictures) {
    ASSERT_TRUE(testkit::copyFromTestBin("sys/pic"));
    EXPECT_EQ(qvpanel::pictureFolder(), plat::sys::programFolder() / "sys" / "pic");
    struct Expected {
        const char* file;
        int width, height;  // 0: any
    } pictures[] = {
        {"telescopicbg.png", QvNode::sm_expandWidth, 0}, {"telescopicbg-h.png", 0, QvNode::sm_expandWidth},
        {"telescopic-l.png", QvNode::sm_expandWidth, 0}, {"telescopic-r.png", QvNode::sm_expandWidth, 0},
        {"telescopic-t.png", 0, QvNode::sm_expandWidth}, {"telescopic-m.png", 0, QvNode::sm_expandWidth},
        {"line-v.png", 0, 0},                            {"line-h.png", 0, 0},
        {"boder-l.png", 0, 0},                           {"boder-r.png", 0, 0},
    };
    for (const Expected& p : pictures) {
        const plat::Image image = qvpanel::loadPicture(p.file);
        ASSERT_FALSE(image.isNull()) << p.file;
        if (p.width) {
            EXPECT_EQ(image.width(), p.width) << p.file;
        }
        if (p.height) {
            EXPECT_EQ(image.height(), p.height) << p.file;
        }
    }
}

}  // namespace
