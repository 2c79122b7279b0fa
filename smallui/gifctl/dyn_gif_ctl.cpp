/*
 * Holds the control's state and turns the container's calls into changes of it. One slot,
 * picture_, takes a possibly animated file or byte stream; another, bitmap_, takes a still
 * picture; further fields describe a recipients label and a progress bar. The still, label and bar
 * calls also set mode_, which Draw reads to choose what to paint, while loading picture_ leaves
 * mode_ as it is. Changes reach the screen through viewChange, or through a window message in
 * PlayImageFromBitmapData5. PlayOnWnd enters the control in the frame clock and Stop takes it out,
 * so Stop must come before the picture or the control goes away.
 */
#include <algorithm>

#include "dyn_gif_impl.h"
#include "frame_clock.h"
#include "ui/canvas.h"
#include "ui/message.h"

namespace dyngif {

// The factory is null because the class has pure virtual methods; the concrete class below
// supplies one.
const plat::RuntimeClass IDynGifCtl::classInfo{"IDynGifCtl", &plat::Object::classInfo, nullptr};
const plat::RuntimeClass CDynGifCtl::classInfo{"CDynGifCtl", &IDynGifCtl::classInfo,
                                               plat::RuntimeClass::factory<CDynGifCtl>};

namespace {

// Raised by the constructor and lowered by the destructor. It is a plain int without a lock, so
// controls must be created and destroyed on one thread.
int g_livingGifControls = 0;

std::wstring cutToField(const std::wstring& text) {
    return text.size() > CDynGifCtl::kTextField ? text.substr(0, CDynGifCtl::kTextField) : text;
}

int hexDigitValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// A 32-bit ARGB copy of a picture of this process (null pointer: none).
plat::Image argbCopyOf(std::intptr_t pointer) {
    const auto* source = reinterpret_cast<const plat::Image*>(pointer);
    if (source == nullptr || source->isNull()) return {};
    // The pixels are drawn into a fresh transparent image, so bitmap_ does not depend on how long
    // the caller keeps its picture. The pointer itself must be valid during the call.
    plat::Image copy(source->width(), source->height(), plat::Image::Format::Argb32);
    copy.fill(0, 0);
    plat::Canvas dc(copy);
    dc.drawImage(*source, 0, 0);
    return copy;
}

}  // namespace

// Shrinks a W x H picture to fit the box with its proportions kept, and never enlarges it. A zero
// side of the picture or a zero box width gives an empty rectangle, which also keeps the divisions
// below from dividing by zero.
plat::Rect fitPictureInBox(unsigned W, unsigned H, int x, int y, unsigned cx, unsigned cy) {
    if (W == 0 || H == 0 || cx == 0) return plat::Rect::fromSize(x, y, 0, 0);
    if (cy < H || cx < W) {
        // The box is flatter than the picture, so height is the limit. A 100 x 200 picture in a
        // 100 x 100 box becomes 50 wide and starts 25 pixels in from the left.
        if (static_cast<double>(cy) / cx < static_cast<double>(H) / W) {
            const unsigned width = cy * W / H;
            return plat::Rect::fromSize(x + static_cast<int>((cx - width) / 2), y, static_cast<int>(width),
                                        static_cast<int>(cy));
        }
        // Width is the limit here. A 200 x 100 picture in a 100 x 100 box becomes 50 high and
        // starts 25 pixels down.
        const unsigned height = cx * H / W;
        return plat::Rect::fromSize(x, y + static_cast<int>((cy - height) / 2), static_cast<int>(cx),
                                    static_cast<int>(height));
    }
    return plat::Rect::fromSize(x + static_cast<int>((cx - W) / 2), y + static_cast<int>((cy - H) / 2),
                                static_cast<int>(W), static_cast<int>(H));
}

// Returns exactly `length` bytes whatever the text holds; bytes without usable digits stay 0. For
// example, "1F2" with length 3 gives 1F, 02, 00.
std::vector<std::uint8_t> bytesFromHexText(const std::wstring& text, std::size_t length) {
    std::vector<std::uint8_t> bytes(length, 0);
    for (std::size_t i = 0; i < length; ++i) {
        const std::size_t at = 2 * i;
        if (at >= text.size()) break;
        const int high = hexDigitValue(text[at]);
        // A bad first digit leaves this byte 0 but still uses up both characters, so later bytes
        // keep their places.
        if (high < 0) continue;
        if (at + 1 >= text.size()) {
            bytes[i] = static_cast<std::uint8_t>(high);  // a digit cut short reads as one digit
            continue;
        }
        const int low = hexDigitValue(text[at + 1]);
        // A bad second digit counts as 0, so "4G" reads as 40 hex.
        bytes[i] = static_cast<std::uint8_t>(low < 0 ? high << 4 : (high << 4) | low);
    }
    return bytes;
}

CDynGifCtl::CDynGifCtl() { ++g_livingGifControls; }

CDynGifCtl::~CDynGifCtl() {
    // The clock is handed a bare `this` in PlayOnWnd, so the control must leave it before its
    // memory goes.
    Stop();
    --g_livingGifControls;
}

int CDynGifCtl::living() { return g_livingGifControls; }

// Asks for a repaint of the bounds that Draw last stored. Without a site the state still changes,
// but no repaint is requested.
void CDynGifCtl::viewChange() {
    if (site_ != nullptr) site_->InvalidateControl(objectRect_);
}

void CDynGifCtl::freePicture() { picture_.reset(); }

HRESULT CDynGifCtl::Play() {
    playState_ = 1;
    if (picture_) {
        // Asks for the picture's natural size at the present top-left corner. An animated picture
        // then moves on one step; running by the clock starts in PlayOnWnd.
        const plat::Rect position = plat::Rect::fromSize(objectRect_.left, objectRect_.top, picture_->width(), picture_->height());
        if (site_ != nullptr) site_->OnPosRectChange(position);
        if (picture_->isAnimated()) picture_->step();
        viewChange();
    }
    return kDynOk;
}

HRESULT CDynGifCtl::Stop() {
    FrameClock::instance().leave(this);
    return kDynOk;
}

HRESULT CDynGifCtl::SelectFile(const std::wstring& strFileName) {
    if (picture_) {
        // Leave the clock first, so that it has no entry for this control while the picture is
        // being replaced.
        Stop();
        freePicture();
    }
    fileName_ = cutToField(strFileName);
    picture_ = ImageEx::fromFile(std::filesystem::path(fileName_));
    viewChange();
    return kDynOk;
}

HRESULT CDynGifCtl::InsertImage(const std::vector<std::uint8_t>& stream) {
    if (picture_) {
        Stop();
        freePicture();
    }
    picture_ = ImageEx::fromBytes(stream);
    viewChange();
    return kDynOk;
}

HRESULT CDynGifCtl::PlayOnWnd(plat::Canvas* hdc, int x, int y, int cx, int cy) {
    if (hdc == nullptr || x < 0 || y < 0) return kDynFalse;
    if (!picture_) return kDynOk;
    playState_ = 2;
    PaintPicOnWnd(hdc, x, y, cx, cy);
    // Joined after the first paint, with the delay of the current frame. Still pictures need no
    // clock.
    if (picture_->isAnimated()) FrameClock::instance().join(this, picture_->currentDelayMs());
    viewChange();
    return kDynOk;
}

HRESULT CDynGifCtl::PaintPicOnWnd(plat::Canvas* hdc, int x, int y, int cx, int cy) {
    if (hdc == nullptr || x < 0 || y < 0) return kDynFalse;
    if (!picture_ || !picture_->ok()) return kDynOk;
    // Negative sides become 0 before the cast, since -5 as unsigned would be a huge box. A zero
    // width then yields an empty rectangle.
    painted_ = fitPictureInBox(static_cast<unsigned>(picture_->width()), static_cast<unsigned>(picture_->height()), x, y,
                               static_cast<unsigned>(std::max(0, cx)), static_cast<unsigned>(std::max(0, cy)));
    hdc->drawImage(picture_->activeFrame(), painted_);
    return kDynOk;
}

HRESULT CDynGifCtl::GetSize(int cx, int cy, int* x, int* y) {
    // HIMETRIC (0.01 mm) at the screen's 96 logical pixels per inch, rounded.
    constexpr long long kPixelsPerInch = 96, kHimetricPerInch = 2540;
    // The product is taken in 64 bits: 1,000,000 pixels times 2540 is already too large for an
    // int. Half a divisor is added away from zero, so both signs round alike: 96 pixels give 2540,
    // 1 gives 26 and -1 gives -26.
    auto convert = [](int pixels) {
        const long long v = static_cast<long long>(pixels) * kHimetricPerInch;
        return static_cast<int>((v >= 0 ? v + kPixelsPerInch / 2 : v - kPixelsPerInch / 2) / kPixelsPerInch);
    };
    if (x != nullptr) *x = convert(cx);
    if (y != nullptr) *y = convert(cy);
    return kDynOk;
}

HRESULT CDynGifCtl::InsertProgressBar(std::intptr_t ptr, const std::wstring& strShowTip, int Red, int Green, int Blue,
                                      int textRed, int textGreen, int textBlue, const std::wstring& barImageText,
                                      const std::wstring& fontName, int fontSize, int barWidth, int barHeight) {
    tipText_ = cutToField(strShowTip);
    barImageText_ = cutToField(barImageText);
    fontName_ = cutToField(fontName);
    barColour_ = plat::rgb(Red, Green, Blue);
    barTextColour_ = plat::rgb(textRed, textGreen, textBlue);
    fontSize_ = fontSize;
    position_ = 0;
    // This call sets mode_ to the bitmap mode, so the progress bar mode has to be set after it. A
    // null pointer leaves the bar without a picture.
    PlayImageFromHandle(ptr);
    barWidth_ = barWidth;
    barHeight_ = barHeight;
    mode_ = kModeProgressBar;
    viewChange();
    return kDynOk;
}

HRESULT CDynGifCtl::UpdateProgressBar(const std::wstring& strShowTip, int iPos, int bShowBar) {
    position_ = iPos;
    tipText_ = cutToField(strShowTip);
    showBar_ = bShowBar;
    mode_ = kModeProgressBar;
    viewChange();
    return kDynOk;
}

HRESULT CDynGifCtl::InsertImageFromHandle(std::intptr_t) { return kDynOk; }

HRESULT CDynGifCtl::PlayImageFromHandle(std::intptr_t prt) {
    bitmap_ = argbCopyOf(prt);
    // The key is read before the loop, which overwrites pixel (0, 0) itself. The match is exact,
    // alpha included, so nearly equal shades stay as they are.
    if (!bitmap_.isNull()) {
        // The picture's background (its top-left colour) becomes opaque white.
        const plat::Argb key = bitmap_.pixel(0, 0);
        for (int y = 0; y < bitmap_.height(); ++y)
            for (int x = 0; x < bitmap_.width(); ++x)
                if (bitmap_.pixel(x, y) == key) bitmap_.setPixel(x, y, 0xFFFFFFFF);
    }
    mode_ = kModeBitmap;
    viewChange();
    return kDynOk;
}

HRESULT CDynGifCtl::ReleaseResource() {
    Stop();
    freePicture();
    released_ = true;
    return kDynOk;
}

HRESULT CDynGifCtl::RefreshUI() {
    viewChange();
    return kDynOk;
}

HRESULT CDynGifCtl::PlayImageFromBitmapData(const std::wstring& bmpData, std::int32_t dataLength, std::int32_t width,
                                            std::int32_t height) {
    bitmap_ = plat::Image();
    // Sides are bounded and at most width x height x 4 bytes are copied.
    if (width > 0 && height > 0 && width <= kMaxPixelSide && height <= kMaxPixelSide) {
        const std::size_t room = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        // dataLength counts decoded bytes, not hex digits; a negative one counts as 0 and leaves
        // the picture transparent.
        const std::size_t n = std::min<std::size_t>(room, static_cast<std::size_t>(std::max(0, dataLength)));
        const std::vector<std::uint8_t> bytes = bytesFromHexText(bmpData, n);
        bitmap_ = plat::Image(width, height, plat::Image::Format::Argb32);
        bitmap_.fill(0, 0);
        // Each group of four bytes is blue, green, red, alpha, and rows run from the top:
        // "0000FFFF" is one opaque red pixel. At width 2, byte 8 starts pixel 2, which lands at
        // (0, 1).
        for (std::size_t i = 0; i < bytes.size(); i += 4) {
            const std::size_t pixel = i / 4;
            // A last group cut short reads its lacking bytes as 0, alpha among them.
            auto at = [&](std::size_t k) { return k < bytes.size() ? bytes[k] : 0; };
            bitmap_.setPixel(static_cast<int>(pixel % static_cast<std::size_t>(width)),
                             static_cast<int>(pixel / static_cast<std::size_t>(width)),
                             plat::argb(at(i + 3), at(i + 2), at(i + 1), at(i)));
        }
    }
    mode_ = kModeBitmap;
    viewChange();
    return kDynOk;
}

HRESULT CDynGifCtl::PlayImageFromBitmapData2(const unsigned char*, std::int32_t, std::int32_t, std::int32_t) {
    bitmap_ = plat::Image();
    mode_ = kModeBitmap;
    viewChange();
    return kDynOk;
}

HRESULT CDynGifCtl::PlayImageFromBitmapData3(const std::vector<std::uint8_t>& bmpDataStream) {
    bitmap_ = bmpDataStream.empty() ? plat::Image() : plat::Image::loadFromMemory(bmpDataStream.data(), bmpDataStream.size());
    mode_ = kModeBitmap;
    viewChange();
    return kDynOk;
}

HRESULT CDynGifCtl::PlayImageFromBitmapData4(std::intptr_t pBmp) {
    bitmap_ = argbCopyOf(pBmp);
    mode_ = kModeBitmap;
    viewChange();
    return kDynOk;
}

HRESULT CDynGifCtl::PlayImageFromBitmapData5(plat::Handle hContainer, std::intptr_t pBmp) {
    bitmap_ = argbCopyOf(pBmp);
    mode_ = kModeBitmap;
    // The rectangle comes from Draw, so a control not yet placed sends nothing. The container gets
    // a copy and cannot alter objectRect_ through the pointer.
    if (objectRect_.bottom > 0) {
        plat::Rect rect = objectRect_;
        plat::send(hContainer, UM_REDRAWOBJECT, reinterpret_cast<plat::WParam>(&rect), 0);
    }
    return kDynOk;
}

HRESULT CDynGifCtl::InsertRecipients(const std::wstring* pRecipientsText, std::intptr_t pRecipientsFont,
                                     std::int32_t textARGB, std::intptr_t pRecipientsFormat, std::int32_t canvasARGB,
                                     std::int32_t selectedCanvasARGB, std::int32_t canvasWidth,
                                     std::int32_t canvasHeight) {
    return InsertRecipients2(pRecipientsText, pRecipientsFont, textARGB, pRecipientsFormat, canvasARGB,
                             selectedCanvasARGB, canvasWidth, canvasHeight, 0);
}

// Fills four integers: left, top, width, height, not right and bottom. A control at (10, 20)-(110,
// 70) gives 10, 20, 100, 50.
HRESULT CDynGifCtl::GetObjectRect(std::int32_t* lpRect) {
    if (lpRect == nullptr) return kDynFalse;
    lpRect[0] = objectRect_.left;
    lpRect[1] = objectRect_.top;
    lpRect[2] = objectRect_.width();
    lpRect[3] = objectRect_.height();
    return kDynOk;
}

HRESULT CDynGifCtl::UpdateRecipients(std::int32_t bDrawSelectedBkgnd) {
    if (bDrawSelectedBkgnd != drawSelected_) {
        drawSelected_ = bDrawSelectedBkgnd;
        viewChange();
    }
    return kDynOk;
}

HRESULT CDynGifCtl::InsertRecipients2(const std::wstring* pRecipientsText, std::intptr_t pRecipientsFont,
                                      std::int32_t textARGB, std::intptr_t pRecipientsFormat, std::int32_t canvasARGB,
                                      std::int32_t selectedCanvasARGB, std::int32_t canvasWidth,
                                      std::int32_t canvasHeight, std::int32_t bDrawSelectedBkgnd) {
    // Refused before anything is changed, so the former mode and label stay.
    if (pRecipientsText == nullptr) return kDynFalse;
    mode_ = kModeRecipients;
    recipients_ = *pRecipientsText;
    // Font and format are copied, so the caller's objects are needed only during the call. With no
    // font the label is drawn without text; with no format the text goes top left.
    if (const auto* font = reinterpret_cast<const plat::Font*>(pRecipientsFont)) recipientsFont_ = *font;
    else recipientsFont_.reset();
    textArgb_ = static_cast<plat::Argb>(textARGB);
    if (const auto* format = reinterpret_cast<const DynTextFormat*>(pRecipientsFormat)) recipientsFormat_ = *format;
    else recipientsFormat_.reset();
    canvasArgb_ = static_cast<plat::Argb>(canvasARGB);
    selectedCanvasArgb_ = static_cast<plat::Argb>(selectedCanvasARGB);
    canvasWidth_ = canvasWidth;
    canvasHeight_ = canvasHeight;
    drawSelected_ = bDrawSelectedBkgnd;
    viewChange();
    return kDynOk;
}

}  // namespace dyngif
