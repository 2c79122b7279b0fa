/*
 * Holds the state of one display control: the current draw mode, the inputs for each kind of
 * content, and the rectangles and flags that go with them. The interface methods are the way in,
 * and Draw is handed a canvas and bounds, with private methods of the same shape for the progress
 * bar and the recipients. FrameClock works directly on the public idleCount and clockId, and the
 * registration exports read classInfo and living, so a change to those four reaches beyond this
 * class.
 */
#pragma once
// CDynGifCtl: the control behind IDynGifCtl, with the state its methods
// change and the drawing of each mode.

#include <memory>
#include <optional>
#include <string>

#include "dyn_gif_ctl.h"
#include "image_ex.h"
#include "ui/font.h"
#include "ui/image.h"

namespace dyngif {

// The values look like bits, but kModeGif is 0, so a mode has to be compared with == and cannot be
// found with a mask. The value 3 names no mode.
enum DrawMode : std::int32_t { kModeGif = 0, kModeProgressBar = 1, kModeBitmap = 2, kModeRecipients = 4 };

// Where a W x H picture is drawn in the box (x, y, cx, cy): shrunk to fit,
// keeping its proportions, or in its own size, centred either way.
plat::Rect fitPictureInBox(unsigned W, unsigned H, int x, int y, unsigned cx, unsigned cy);

// The bytes of the hexadecimal pixel text: two digits a byte, high digit
// first, stopping a byte at its first non-digit; at most `length` bytes.
std::vector<std::uint8_t> bytesFromHexText(const std::wstring& text, std::size_t length);

class CDynGifCtl : public IDynGifCtl {
public:
    // DllRegisterServer writes the name held here into the registry entry of both program ids, so
    // a changed name shows up there only after registering again.
    static const plat::RuntimeClass classInfo;
    const plat::RuntimeClass& runtimeClass() const override { return classInfo; }

    // Largest picture made from pixel text, per side.
    static constexpr int kMaxPixelSide = 8192;
    static constexpr std::size_t kTextField = 259;

    CDynGifCtl();
    ~CDynGifCtl() override;

    HRESULT Play() override;
    HRESULT Stop() override;
    HRESULT SelectFile(const std::wstring& strFileName) override;
    HRESULT InsertImage(const std::vector<std::uint8_t>& stream) override;
    HRESULT PlayOnWnd(plat::Canvas* hdc, int x, int y, int cx, int cy) override;
    HRESULT PaintPicOnWnd(plat::Canvas* hdc, int x, int y, int cx, int cy) override;
    HRESULT GetSize(int cx, int cy, int* x, int* y) override;
    HRESULT InsertProgressBar(std::intptr_t ptr, const std::wstring& strShowTip, int Red, int Green, int Blue, int textRed,
                              int textGreen, int textBlue, const std::wstring& barImageText, const std::wstring& fontName,
                              int fontSize, int barWidth, int barHeight) override;
    HRESULT UpdateProgressBar(const std::wstring& strShowTip, int iPos, int bShowBar) override;
    HRESULT InsertImageFromHandle(std::intptr_t prt) override;
    HRESULT PlayImageFromHandle(std::intptr_t prt) override;
    HRESULT ReleaseResource() override;
    HRESULT RefreshUI() override;
    HRESULT PlayImageFromBitmapData(const std::wstring& bmpData, std::int32_t dataLength, std::int32_t width,
                                    std::int32_t height) override;
    // A bare pointer does not tell how far it reaches, so the caller has to state the number of
    // bytes in dataLength. The count is signed, which means a negative one can arrive.
    HRESULT PlayImageFromBitmapData2(const unsigned char* pBmpData, std::int32_t dataLength, std::int32_t width,
                                     std::int32_t height) override;
    HRESULT PlayImageFromBitmapData3(const std::vector<std::uint8_t>& bmpDataStream) override;
    HRESULT PlayImageFromBitmapData4(std::intptr_t pBmp) override;
    HRESULT PlayImageFromBitmapData5(plat::Handle hContainer, std::intptr_t pBmp) override;
    HRESULT InsertRecipients(const std::wstring* pRecipientsText, std::intptr_t pRecipientsFont, std::int32_t textARGB,
                             std::intptr_t pRecipientsFormat, std::int32_t canvasARGB, std::int32_t selectedCanvasARGB,
                             std::int32_t canvasWidth, std::int32_t canvasHeight) override;
    HRESULT GetObjectRect(std::int32_t* lpRect) override;
    HRESULT UpdateRecipients(std::int32_t bDrawSelectedBkgnd) override;
    // Takes the arguments of InsertRecipients plus the selected-background flag that
    // UpdateRecipients takes on its own.
    HRESULT InsertRecipients2(const std::wstring* pRecipientsText, std::intptr_t pRecipientsFont, std::int32_t textARGB,
                              std::intptr_t pRecipientsFormat, std::int32_t canvasARGB, std::int32_t selectedCanvasARGB,
                              std::int32_t canvasWidth, std::int32_t canvasHeight, std::int32_t bDrawSelectedBkgnd) override;
    void Draw(plat::Canvas& dc, const plat::Rect& bounds) override;
    // Stores the bare pointer and takes no ownership here, so the site must outlive its use by the
    // control or be replaced by null first.
    void SetClientSite(IDynGifSite* site) override { site_ = site; }

    // State read by tests and the frame clock.
    std::int32_t idleCount = 0;
    // Key of the control's bucket in FrameClock, written by join as the interval / 50: a delay of
    // 100 ms gives 2. leave looks the bucket up by this value, so nothing else should change it
    // between the two calls.
    std::uint32_t clockId = 0;
    std::int32_t drawMode() const { return mode_; }
    std::int32_t playState() const { return playState_; }
    // The pointer leads into the optional itself, so it must not be kept past the moment picture_
    // is emptied.
    const ImageEx* picture() const { return picture_ ? &*picture_ : nullptr; }
    const plat::Image& bitmap() const { return bitmap_; }
    const std::wstring& fileName() const { return fileName_; }
    const plat::Rect& paintedRect() const { return painted_; }
    plat::Color barColour() const { return barColour_; }
    plat::Color barTextColour() const { return barTextColour_; }
    int position() const { return position_; }
    bool drawSelected() const { return drawSelected_ != 0; }
    // DllCanUnloadNow gives kDynOk only when this is 0, so a control counted here keeps the
    // library loaded.
    static int living();

private:
    void viewChange();
    void drawProgressBar(plat::Canvas& dc, const plat::Rect& bounds);
    void drawRecipients(plat::Canvas& dc, const plat::Rect& bounds);
    void freePicture();

    IDynGifSite* site_ = nullptr;
    // Empty is not the same as unreadable: with no picture, picture() is null, while a picture
    // that failed to load is present and has ok() false.
    std::optional<ImageEx> picture_;
    std::wstring fileName_;
    plat::Rect painted_;
    std::int32_t playState_ = 0;
    std::int32_t mode_ = kModeGif;
    std::wstring tipText_, barImageText_, fontName_;
    int fontSize_ = 12;
    int drawWidth_ = 0, drawHeight_ = 0;
    int barHeight_ = 0, barWidth_ = 0;
    int position_ = 0;
    plat::Color barColour_ = 0xFF000000, barTextColour_ = 0xFF000000;
    std::int32_t showBar_ = 1;
    std::wstring recipients_;
    std::optional<plat::Font> recipientsFont_;
    std::optional<DynTextFormat> recipientsFormat_;
    // The top byte of an ARGB value is alpha, so all three colours start as opaque black.
    plat::Argb textArgb_ = 0xFF000000, canvasArgb_ = 0xFF000000, selectedCanvasArgb_ = 0xFF000000;
    std::int32_t canvasWidth_ = 0, canvasHeight_ = 0;
    std::int32_t drawSelected_ = 0;
    plat::Rect objectRect_;
    plat::Image bitmap_;
    bool released_ = false;
};

}  // namespace dyngif
