// The animated-picture control made by program id, its drawing modes, the
// picture fitting, the pixel text and the frame clock.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dyn_gif_impl.h"
#include "frame_clock.h"
#include "system/system.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "ui/canvas.h"
#include "ui/com_registry.h"
#include "ui/font.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;
using dyngif::CDynGifCtl;

// Later tests expect eight frames, a delay of 130 ms and a position rectangle 60 wide from this
// picture. Another sample needs those numbers changed with it.
const fs::path kGifSample = fs::path(SMALLUI_PICS_DIR) / "wait.gif";

// Binary mode and istreambuf_iterator keep the bytes as they are, white space included. A file
// that can't be opened gives an empty vector and no error here, so the failure shows only in the
// frame count of the test that uses it.
std::vector<std::uint8_t> gifSampleBytes() {
    std::ifstream in(kGifSample, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The container side: counts repaint requests and position changes.
struct RecordingGifSite : dyngif::IDynGifSite {
    // Counts the calls and ignores the rectangle, so a test can tell one repaint from none but not
    // where it was asked for.
    int repaints = 0;
    std::vector<plat::Rect> positions;
    void InvalidateControl(const plat::Rect&) override { ++repaints; }
    void OnPosRectChange(const plat::Rect& r) override { positions.push_back(r); }
};

// A container window that records UM_REDRAWOBJECT.
class GifContainerWindow : public plat::Window {
public:
    std::vector<plat::Rect> redraws;
    // Destroyed here and not left to the base class, because handleMessage and redraws still exist
    // at this point. In the base destructor a virtual call would no longer reach this class.
    ~GifContainerWindow() override { destroy(); }

protected:
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == dyngif::UM_REDRAWOBJECT) {
            // The message's wparam is the address of the sender's rectangle. It is copied while
            // the message is handled, so the test keeps no pointer into the sender's memory.
            redraws.push_back(*reinterpret_cast<const plat::Rect*>(m.wparam));
            return 0;
        }
        return plat::Window::handleMessage(m);
    }
};

class DynGifTest : public ::testing::Test {
protected:
    // Runs before each test of this fixture. The fitting and pixel text cases use plain TEST,
    // since they call free functions on numbers and text and make no control or window.
    void SetUp() override { testkit::uiApp(true); }
};

// Installs the control through the library's own export, then finds and makes it by each of its
// three names, and finally takes the registration away again. The removal has to come last,
// because lookup and createInstance depend on the entry.
TEST_F(DynGifTest, RegisteredUnderBothProgramIdsAndTheClassIdAndMadeByThem) {
    {
        // As the login launcher installs it: the library by name, its export.
        plat::sys::Library library(testkit::testFolders().testBin / dyngif::kLibraryFile);
        using RegisterFn = std::int32_t (*)();
        // The export is looked up by its plain name and called through a pointer, which is used
        // only while library is in scope.
        const auto registerServer = library.function<RegisterFn>("DllRegisterServer");
        ASSERT_NE(registerServer, nullptr);
        ASSERT_EQ(registerServer(), dyngif::kDynOk);
    }
    for (const char* id : {dyngif::kProgId, dyngif::kVersionIndependentProgId, dyngif::kClsid}) {
        const auto r = plat::com::lookup(id);
        ASSERT_TRUE(r.has_value()) << id;
        EXPECT_EQ(r->clsid, dyngif::kClsid);
        EXPECT_EQ(r->className, "CDynGifCtl");
        EXPECT_EQ(r->library.filename(), dyngif::kLibraryFile);
        // The control lives for one pass of the loop. That is why DllCanUnloadNow answers
        // kDynFalse inside the loop and kDynOk right after it; a control kept longer would break
        // the second check.
        std::unique_ptr<dyngif::IDynGifCtl> control = plat::com::createInstance<dyngif::IDynGifCtl>(id);
        ASSERT_NE(control, nullptr) << id;
        EXPECT_EQ(DllCanUnloadNow(), dyngif::kDynFalse) << "a control is alive";
    }
    EXPECT_EQ(DllCanUnloadNow(), dyngif::kDynOk);
    // A first argument of 0 asks for removal. Afterwards the lookup is empty and createInstance
    // gives null instead of a control.
    EXPECT_EQ(DllInstall(0, L"user"), dyngif::kDynOk);
    EXPECT_FALSE(plat::com::lookup(dyngif::kProgId).has_value());
    EXPECT_EQ(plat::com::createInstance<dyngif::IDynGifCtl>(dyngif::kProgId), nullptr);
}

TEST(DynGifFitting, PicturesShrinkToTheBoxOrKeepTheirSize) {
    struct Case {
        unsigned W, H, cx, cy;
        plat::Rect expected;
    };
    // The box's corner is (10, 20) in each case. 100x50 in a 50x50 box halves to 50x25, and the 25
    // spare rows give an offset of 25 / 2 = 12, rounded down. 10x10 is not enlarged: it moves in
    // by (50 - 10) / 2 = 20 both ways.
    const Case cases[] = {
        {100, 50, 50, 50, plat::Rect::fromSize(10, 20 + 12, 50, 25)},  // wider: full width, centred down
        {10, 10, 50, 50, plat::Rect::fromSize(10 + 20, 20 + 20, 10, 10)},  // fits: own size, centred
        {50, 100, 50, 50, plat::Rect::fromSize(10 + 12, 20, 25, 50)},     // taller: full height
        {60, 60, 60, 60, plat::Rect::fromSize(10, 20, 60, 60)},
        {60, 60, 30, 30, plat::Rect::fromSize(10, 20, 30, 30)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dyngif::fitPictureInBox(c.W, c.H, 10, 20, c.cx, c.cy), c.expected) << c.W << "x" << c.H;
}

TEST(DynGifPixelText, ReadsPairsHighDigitFirstAndStopsAtANonDigit) {
    struct Case {
        std::wstring text;
        std::size_t n;
        std::vector<std::uint8_t> bytes;
    };
    // n is the number of bytes wanted, and the result has that length even when the text is
    // shorter. A bad low digit keeps the high one, so "5G" gives 0x50, while a bad high digit
    // gives 0 although a good digit follows. A text that simply ends after one digit differs: "a"
    // gives 0x0A and not 0xA0.
    const Case cases[] = {
        {L"ff00", 2, {0xFF, 0x00}},
        {L"5G", 1, {0x50}},
        {L"G5", 1, {0x00}},
        {L"a", 1, {0x0A}},          // cut short: one digit
        {L"12", 3, {0x12, 0, 0}},  // beyond the text: 0
        {L"Ab9c", 2, {0xAB, 0x9C}},
    };
    // Narrowing the text letter by letter for the failure message works because the cases hold
    // ASCII only.
    for (const Case& c : cases) EXPECT_EQ(dyngif::bytesFromHexText(c.text, c.n), c.bytes) << std::string(c.text.begin(), c.text.end());
}

TEST_F(DynGifTest, PixelTextBecomesAnArgbBitmapBoundedByItsSize) {
    CDynGifCtl control;
    RecordingGifSite site;
    control.SetClientSite(&site);
    // Two pixels in memory order blue, green, red, alpha.
    EXPECT_EQ(control.PlayImageFromBitmapData(L"0000ffffff000080", 8, 2, 1), dyngif::kDynOk);
    EXPECT_EQ(control.drawMode(), dyngif::kModeBitmap);
    EXPECT_EQ(site.repaints, 1);
    ASSERT_FALSE(control.bitmap().isNull());
    // The first four bytes 00 00 ff ff are blue 0, green 0, red 255, alpha 255, so opaque red. The
    // next four, ff 00 00 80, give blue at alpha 0x80. A reader that took red first would swap the
    // two colours.
    EXPECT_EQ(control.bitmap().pixel(0, 0), plat::argb(255, 255, 0, 0));
    EXPECT_EQ(control.bitmap().pixel(1, 0), plat::argb(0x80, 0, 0, 255));

    // More bytes than the picture holds: only width x height x 4 are used.
    EXPECT_EQ(control.PlayImageFromBitmapData(std::wstring(400, L'f'), 200, 2, 2), dyngif::kDynOk);
    // 200 bytes are offered, but 2 x 2 pixels take 2 x 2 x 4 = 16. The last pixel is opaque white
    // because each byte used is FF.
    EXPECT_EQ(control.bitmap().width(), 2);
    EXPECT_EQ(control.bitmap().pixel(1, 1), 0xFFFFFFFFu);
    // Sides out of bounds give no picture.
    for (auto [w, h] : {std::pair{0, 1}, std::pair{-3, 4}, std::pair{100000, 1}, std::pair{1, 100000}}) {
        // The first pass starts with the 2x2 picture from above still in place, so a null bitmap
        // shows that refused sides also drop the old picture.
        control.PlayImageFromBitmapData(L"ff", 1, w, h);
        EXPECT_TRUE(control.bitmap().isNull()) << w << "x" << h;
    }
}

TEST_F(DynGifTest, BitmapsFromAHandleTurnTheirBackgroundWhite) {
    CDynGifCtl control;
    plat::Image source(4, 3);
    source.fill(plat::rgb(0, 128, 0));
    source.setPixel(2, 1, plat::argb(255, 200, 0, 0));
    // The handle is the address of a plat::Image cast to an integer, so source must be alive
    // during the call. The green fill comes back white and the single red pixel stays.
    control.PlayImageFromHandle(reinterpret_cast<std::intptr_t>(&source));
    EXPECT_EQ(control.bitmap().pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(control.bitmap().pixel(3, 2), 0xFFFFFFFFu);
    EXPECT_EQ(control.bitmap().pixel(2, 1), plat::argb(255, 200, 0, 0));
    control.PlayImageFromHandle(0);
    EXPECT_TRUE(control.bitmap().isNull()) << "no handle, no picture";
    // The same source goes in by another method, which leaves the green alone. It also shows that
    // the earlier whitening was done on the control's own picture and not on source.
    control.PlayImageFromBitmapData4(reinterpret_cast<std::intptr_t>(&source));
    EXPECT_EQ(control.bitmap().pixel(0, 0), plat::argb(255, 0, 128, 0)) << "a copy keeps its colours";
    // Null data with zero sides clears the picture but leaves the control in bitmap mode, so that
    // mode can be active with nothing to draw.
    control.PlayImageFromBitmapData2(nullptr, 0, 0, 0);
    EXPECT_TRUE(control.bitmap().isNull());
    EXPECT_EQ(control.drawMode(), dyngif::kModeBitmap);
}

TEST_F(DynGifTest, TheProgressBarKeepsItsColourAndFillsByPosition) {
    CDynGifCtl control;
    control.InsertProgressBar(0, L"", 255, 0, 0, 0, 0, 0, L"", L"宋体", 12, 101, 12);
    // Red sits in the low byte, as in a Windows COLORREF, so 255, 0, 0 becomes 0x000000FF. If
    // drawing mixed this up with ARGB order the bar would come out blue, which the pixel checks
    // below would show.
    EXPECT_EQ(control.barColour(), 0x000000FFu);
    EXPECT_EQ(control.drawMode(), dyngif::kModeProgressBar);
    EXPECT_EQ(control.position(), 0);
    control.UpdateProgressBar(L"", 50, 1);
    plat::Image target(141, 60);
    target.fill(plat::rgb(255, 255, 255));
    {
        // The block ends the canvas's life before the pixels are read, so no canvas is still open
        // on target during the checks.
        plat::Canvas dc(target);
        control.Draw(dc, {0, 0, 141, 60});
    }
    // No picture: the bar's box starts at x = (141 - 101) / 2, y = 4 + 12 + 2.
    const int x = 20, y = 18;
    // Row y + 5 runs through the 12 pixel high bar. The outline takes column 20, position 50 fills
    // columns 21 to 70, and column 71 is still white.
    EXPECT_EQ(target.pixelColor(x, y + 5), 0u) << "the black outline";
    EXPECT_EQ(target.pixelColor(x + 1, y + 5), plat::rgb(255, 0, 0)) << "red stays red";
    EXPECT_EQ(target.pixelColor(x + 50, y + 5), plat::rgb(255, 0, 0));
    EXPECT_EQ(target.pixelColor(x + 51, y + 5), plat::rgb(255, 255, 255)) << "50 pixels filled";
}

TEST_F(DynGifTest, RecipientsNeedATextAndRepaintOnlyOnChange) {
    CDynGifCtl control;
    RecordingGifSite site;
    control.SetClientSite(&site);
    // The font, the format and the names are handed over as addresses cast to integers, so these
    // locals have to outlive the calls that take them.
    const plat::Font font{L"宋体", 12};
    const dyngif::DynTextFormat format{plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE};
    // Without names the call is refused before it changes the control: the mode is still the one a
    // new control has, and no repaint is asked.
    EXPECT_EQ(control.InsertRecipients2(nullptr, reinterpret_cast<std::intptr_t>(&font), 0, 0, 0, 0, 0, 0, 0),
              dyngif::kDynFalse);
    EXPECT_EQ(control.drawMode(), dyngif::kModeGif);
    EXPECT_EQ(site.repaints, 0);
    const std::wstring names = L"张三; 李四";
    // Colours with full alpha are above 0x7FFFFFFF and don't fit a signed 32-bit parameter as they
    // stand, hence the casts. The bits stay the same.
    EXPECT_EQ(control.InsertRecipients(&names, reinterpret_cast<std::intptr_t>(&font), static_cast<std::int32_t>(0xFF000000),
                                       reinterpret_cast<std::intptr_t>(&format), static_cast<std::int32_t>(0xFFDDE6F5),
                                       static_cast<std::int32_t>(0xFF7FA7E0), 120, 24),
              dyngif::kDynOk);
    EXPECT_EQ(control.drawMode(), dyngif::kModeRecipients);
    EXPECT_EQ(site.repaints, 1);
    // After InsertRecipients the stored value is 0, so 0 is no change. The 1 that follows differs,
    // asks for one repaint and makes the label selected for the drawing below.
    control.UpdateRecipients(0);
    EXPECT_EQ(site.repaints, 1) << "the stored value: no repaint";
    control.UpdateRecipients(1);
    EXPECT_EQ(site.repaints, 2);
    plat::Image target(120, 24);
    {
        plat::Canvas dc(target);
        control.Draw(dc, {0, 0, 120, 24});
    }
    // The selected label uses 7FA7E0 and not DDE6F5. The text is centred in 24 rows at size 12, so
    // row 2 lies above it and shows the plain canvas.
    EXPECT_EQ(target.pixelColor(60, 2), plat::rgb(0x7F, 0xA7, 0xE0)) << "the selected canvas";
    EXPECT_EQ(target.pixelColor(0, 10), 0u) << "the black frame of a selected label";
}

TEST_F(DynGifTest, TheObjectRectangleAndTheContainerRedraw) {
    CDynGifCtl control;
    GifContainerWindow container;
    ASSERT_TRUE(container.create(nullptr, plat::Rect::fromSize(0, 0, 200, 100), plat::ws::Frameless));
    // Filled with 9 so that the zeros expected next must have been written by GetObjectRect and
    // can't be left over from the start.
    std::int32_t rect[4] = {9, 9, 9, 9};
    control.GetObjectRect(rect);
    EXPECT_EQ(std::vector<std::int32_t>(rect, rect + 4), (std::vector<std::int32_t>{0, 0, 0, 0}));
    plat::Image picture(8, 8);
    picture.fill(plat::rgb(10, 20, 30));
    control.PlayImageFromBitmapData5(container.handle(), reinterpret_cast<std::intptr_t>(&picture));
    EXPECT_TRUE(container.redraws.empty()) << "never drawn: no redraw asked";
    plat::Image target(100, 60);
    {
        plat::Canvas dc(target);
        control.Draw(dc, {10, 5, 50, 45});
    }
    control.GetObjectRect(rect);
    // GetObjectRect gives left, top, width and height, not four edges: the drawn box {10, 5, 50,
    // 45} becomes 10, 5, 50 - 10 = 40 and 45 - 5 = 40. The redraw message below carries the edges
    // instead.
    EXPECT_EQ(std::vector<std::int32_t>(rect, rect + 4), (std::vector<std::int32_t>{10, 5, 40, 40}));
    control.PlayImageFromBitmapData5(container.handle(), reinterpret_cast<std::intptr_t>(&picture));
    // No messages are pumped between the call and this check, so the container must have been told
    // during the call itself.
    ASSERT_EQ(container.redraws.size(), 1u);
    EXPECT_EQ(container.redraws[0], (plat::Rect{10, 5, 50, 45}));
}

TEST_F(DynGifTest, PicturesLoadFromFilesAndStreamsAndStepOnPlay) {
    CDynGifCtl control;
    RecordingGifSite site;
    control.SetClientSite(&site);
    // A missing file still gives a picture object, which draws nothing.
    EXPECT_EQ(control.SelectFile(L"/no/such/picture.gif"), dyngif::kDynOk);
    // The unusual fill colour marks the image, so a Draw that painted even a plain background
    // would be seen in the middle pixel.
    plat::Image blank(30, 30);
    blank.fill(plat::rgb(1, 2, 3));
    {
        plat::Canvas dc(blank);
        control.Draw(dc, {0, 0, 30, 30});
    }
    EXPECT_EQ(blank.pixelColor(15, 15), plat::rgb(1, 2, 3));
    EXPECT_EQ(control.idleCount, 0);

    EXPECT_EQ(control.SelectFile(kGifSample.wstring()), dyngif::kDynOk);
    ASSERT_NE(control.picture(), nullptr);
    EXPECT_EQ(control.picture()->frameCount(), 8u);
    EXPECT_EQ(control.picture()->currentDelayMs(), 130u);
    EXPECT_EQ(control.fileName(), kGifSample.wstring());
    std::vector<int> active;
    // The first Play shows frame 0 and does not skip to 1, so nine calls are needed to see the
    // eight frames and the step from 7 back to 0.
    for (int k = 0; k < 9; ++k) {
        control.Play();
        active.push_back(control.picture()->activeIndex());
    }
    EXPECT_EQ(active, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0}));
    EXPECT_EQ(control.playState(), 1);
    ASSERT_FALSE(site.positions.empty());
    EXPECT_EQ(site.positions.back().width(), 60);

    // The same picture from memory replaces the one loaded by name, and the equal frame count
    // shows that both ways read it alike.
    EXPECT_EQ(control.InsertImage(gifSampleBytes()), dyngif::kDynOk);
    EXPECT_EQ(control.picture()->frameCount(), 8u);
    plat::Image target(40, 40);
    plat::Canvas dc(target);
    EXPECT_EQ(control.PaintPicOnWnd(&dc, 5, 5, 30, 30), dyngif::kDynOk);
    EXPECT_EQ(control.paintedRect(), plat::Rect::fromSize(5, 5, 30, 30));
    // A missing canvas and a negative corner are both refused with kDynFalse.
    EXPECT_EQ(control.PaintPicOnWnd(nullptr, 0, 0, 30, 30), dyngif::kDynFalse);
    EXPECT_EQ(control.PaintPicOnWnd(&dc, -1, 0, 30, 30), dyngif::kDynFalse);
    int hx = 0, hy = 0;
    control.GetSize(96, 48, &hx, &hy);
    // The sizes come back in hundredths of a millimetre at 96 pixels an inch: 96 pixels are one
    // inch or 25.40 mm, so 2540, and 48 pixels are half of it, 1270.
    EXPECT_EQ(hx, 2540);
    EXPECT_EQ(hy, 1270);
}

TEST_F(DynGifTest, TheFrameClockSharesOneWindowPerBucketAndOnlyCountsDown) {
    auto& clock = dyngif::FrameClock::instance();
    CDynGifCtl a, b, c;
    // join returns the bucket number. 100 and 120 ms share bucket 2 and 260 ms goes to bucket 5,
    // which agrees with interval / 50 rounded down.
    EXPECT_EQ(clock.join(&a, 100), 2u);
    EXPECT_EQ(clock.join(&b, 120), 2u);
    EXPECT_EQ(clock.membersOf(2), 2u);
    EXPECT_EQ(clock.intervalOf(2), 100u) << "the bucket ticks at its first control's interval";
    const plat::Handle window = clock.windowOf(2);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(clock.join(&c, 260), 5u);
    EXPECT_NE(clock.windowOf(5), window);

    a.idleCount = 1;
    b.idleCount = -30000;
    c.idleCount = 7;
    // The tick is sent by hand, with the bucket number as the timer id. It takes a from 1 to 0 and
    // b from -30000 past its lower bound, while c keeps 7 because it sits behind another window.
    plat::send(window, plat::WM_TIMER, 2);
    EXPECT_EQ(a.idleCount, 0);
    EXPECT_EQ(b.idleCount, -30) << "below -30000 starts again at -30";
    EXPECT_EQ(c.idleCount, 7) << "another bucket";

    a.Stop();
    EXPECT_EQ(clock.membersOf(2), 1u);
    EXPECT_EQ(clock.windowOf(2), window);
    // Bucket 2 must be empty before player joins it below. The first control in sets the interval,
    // so with b still inside intervalOf(2) would stay at 100 and not become 130.
    b.Stop();
    EXPECT_EQ(clock.windowOf(2), 0u) << "the last one out takes the window down";
    EXPECT_EQ(b.clockId, 0u);
    // The clock is one shared instance that outlives this test, so c has to leave it too.
    c.Stop();

    // PlayOnWnd joins with the picture's frame delay.
    CDynGifCtl player;
    player.SelectFile(kGifSample.wstring());
    plat::Image target(60, 60);
    plat::Canvas dc(target);
    EXPECT_EQ(player.PlayOnWnd(&dc, 0, 0, 60, 60), dyngif::kDynOk);
    // Playing on a canvas by the clock is state 2, while the stepping by Play in the test above
    // gives 1.
    EXPECT_EQ(player.playState(), 2);
    EXPECT_EQ(player.clockId, 2u);
    EXPECT_EQ(clock.intervalOf(2), 130u);
    // target and dc are declared after player and so are destroyed before it. Releasing here takes
    // player off the clock and drops its picture while both still exist.
    EXPECT_EQ(player.ReleaseResource(), dyngif::kDynOk);
    EXPECT_EQ(clock.windowOf(2), 0u);
    EXPECT_EQ(player.picture(), nullptr);
}

// Draws the four modes side by side for a person to look at. The only thing checked is that the
// picture could be saved.
TEST_F(DynGifTest, ScreenshotOfEachMode) {
    const int cell = 180, height = 90;
    plat::Image shot(cell * 4 + 50, height + 40);
    plat::Canvas dc(shot);
    dc.fillRect({0, 0, shot.width(), shot.height()}, plat::rgb(24, 26, 31));
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setTextColor(plat::rgb(200, 204, 212));
    dc.setFont(plat::Font{L"宋体", 12});
    const wchar_t* titles[] = {L"动画图片", L"位图", L"进度条", L"收件人"};
    CDynGifCtl gif, bitmap, bar, label;
    gif.SelectFile(kGifSample.wstring());
    // Two calls are needed to get past the first frame, since the first Play shows frame 0 and the
    // second frame 1.
    gif.Play();
    gif.Play();
    plat::Image picture(64, 40);
    picture.fill(plat::rgb(40, 44, 52));
    {
        plat::Canvas pdc(picture);
        pdc.gradientFill({4, 4, 60, 36}, plat::argb(255, 232, 140, 40), plat::argb(255, 120, 60, 20), true);
    }
    bitmap.PlayImageFromBitmapData4(reinterpret_cast<std::intptr_t>(&picture));
    bar.InsertProgressBar(0, L"", 232, 140, 40, 230, 232, 236, L"正在发送 report.pdf", L"宋体", 12, 150, 14);
    bar.UpdateProgressBar(L"62%", 62, 1);
    const plat::Font font{L"宋体", 13};
    const dyngif::DynTextFormat format{plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE};
    const std::wstring names = L"张三; 李四; 王五";
    label.InsertRecipients2(&names, reinterpret_cast<std::intptr_t>(&font), static_cast<std::int32_t>(0xFFE6E8EC),
                            reinterpret_cast<std::intptr_t>(&format), static_cast<std::int32_t>(0xFF2E3440),
                            static_cast<std::int32_t>(0xFF3B5B8C), 160, 28, 1);
    // The controls, the boxes and the titles are in the same order, because the loop below picks
    // from the three arrays with one index.
    CDynGifCtl* controls[] = {&gif, &bitmap, &bar, &label};
    // Columns start at 10 + k * 180. The 60 pixel picture is centred in the first one: 10 + (180 -
    // 60) / 2 = 70.
    const plat::Rect boxes[] = {plat::Rect::fromSize(10 + (cell - 60) / 2, 30, 60, 60),
                                plat::Rect::fromSize(10 + cell + 40, 30, 100, 60),
                                plat::Rect::fromSize(10 + 2 * cell, 30, 170, 60),
                                plat::Rect::fromSize(10 + 3 * cell + 10, 45, 160, 28)};
    for (int k = 0; k < 4; ++k) {
        dc.drawText(titles[k], plat::Rect::fromSize(10 + k * cell, 6, cell, 18), plat::DT_CENTER | plat::DT_SINGLELINE);
        controls[k]->Draw(dc, boxes[k]);
    }
    // The folder and the file name are joined without a separator, so SMALLUI_SHOT_DIR has to end
    // in one.
    EXPECT_TRUE(shot.save(std::string(SMALLUI_SHOT_DIR) + "smallui_gifctl_modes.png"));
}

}  // namespace
