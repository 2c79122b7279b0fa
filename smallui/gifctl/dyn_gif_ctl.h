#pragma once
// IDynGifCtl: the animated-picture control of QvDynamicGifCtrl. A container
// (the IM client's chat edit) creates it by program id through plat::com,
// hands it a picture, a progress bar or a recipients label, and asks it to
// draw itself with Draw; the control asks the container to repaint through
// its site.
//
// The methods keep the control's dispatch ids: method n of the list is
// DISPID n. Results: kDynOk (S_OK) or kDynFalse (S_FALSE). Handles and
// object pointers travel pointer-sized: a bitmap handle or a picture
// object is a `const plat::Image*`, a font a `const plat::Font*`, a string
// format a `const DynTextFormat*`, a container window a plat::Handle, a
// stream a byte buffer. Pointers stay inside the process.
//
// Threads: the thread that created the control, which runs a message loop
// (the frame clock and the repaints use window messages).

#include <cstdint>
#include <string>
#include <vector>

#include "ui/runtime_class.h"
#include "ui/types.h"

namespace plat {
class Canvas;
}

namespace dyngif {

using HRESULT = std::int32_t;
inline constexpr HRESULT kDynOk = 0;
inline constexpr HRESULT kDynFalse = 1;

inline constexpr const char* kProgId = "QvDynamicGifCtrl.DynGifCtl.1";
inline constexpr const char* kVersionIndependentProgId = "QvDynamicGifCtrl.DynGifCtl";
inline constexpr const char* kClsid = "{A7A54B70-0A57-463A-A342-A0E35A827CE5}";
inline constexpr const char* kIid = "{61582C4A-BDDD-4ECA-8D12-A7CF4D53B5E9}";
inline constexpr const char* kLibraryFile = "libQvDynamicGifCtrl.so";

// UM_REDRAWOBJECT: sent to the container with wparam = a pointer to the
// control's object rectangle (a plat::Rect, valid during the call).
inline constexpr std::uint32_t UM_REDRAWOBJECT = 9898;

// A string format (GDI+ StringFormat): DT_* flags of plat/canvas.h.
struct DynTextFormat {
    unsigned flags = 0;
};

// The container side of a control.
class IDynGifSite {
public:
    virtual ~IDynGifSite() = default;
    // The control's view changed: repaint its rectangle.
    virtual void InvalidateControl(const plat::Rect& objectRect) = 0;
    // The control asks for a new position (Play with a picture).
    virtual void OnPosRectChange(const plat::Rect& position) = 0;
};

class IDynGifCtl : public plat::Object {
public:
    static const plat::RuntimeClass classInfo;
    const plat::RuntimeClass& runtimeClass() const override { return classInfo; }

    virtual HRESULT Play() = 0;                                          // 1
    virtual HRESULT Stop() = 0;                                          // 2
    virtual HRESULT SelectFile(const std::wstring& strFileName) = 0;     // 3
    virtual HRESULT InsertImage(const std::vector<std::uint8_t>& stream) = 0;  // 4
    virtual HRESULT PlayOnWnd(plat::Canvas* hdc, int x, int y, int cx, int cy) = 0;      // 5
    virtual HRESULT PaintPicOnWnd(plat::Canvas* hdc, int x, int y, int cx, int cy) = 0;  // 6
    virtual HRESULT GetSize(int cx, int cy, int* x, int* y) = 0;        // 7
    virtual HRESULT InsertProgressBar(std::intptr_t ptr, const std::wstring& strShowTip, int Red, int Green, int Blue,
                                      int textRed, int textGreen, int textBlue, const std::wstring& barImageText,
                                      const std::wstring& fontName, int fontSize, int barWidth, int barHeight) = 0;  // 8
    virtual HRESULT UpdateProgressBar(const std::wstring& strShowTip, int iPos, int bShowBar) = 0;  // 9
    virtual HRESULT InsertImageFromHandle(std::intptr_t prt) = 0;       // 10
    virtual HRESULT PlayImageFromHandle(std::intptr_t prt) = 0;         // 11
    virtual HRESULT ReleaseResource() = 0;                              // 12
    virtual HRESULT RefreshUI() = 0;                                    // 13
    virtual HRESULT PlayImageFromBitmapData(const std::wstring& bmpData, std::int32_t dataLength, std::int32_t width,
                                            std::int32_t height) = 0;  // 14
    virtual HRESULT PlayImageFromBitmapData2(const unsigned char* pBmpData, std::int32_t dataLength, std::int32_t width,
                                             std::int32_t height) = 0;  // 15
    virtual HRESULT PlayImageFromBitmapData3(const std::vector<std::uint8_t>& bmpDataStream) = 0;  // 16
    virtual HRESULT PlayImageFromBitmapData4(std::intptr_t pBmp) = 0;   // 17
    virtual HRESULT PlayImageFromBitmapData5(plat::Handle hContainer, std::intptr_t pBmp) = 0;  // 18
    virtual HRESULT InsertRecipients(const std::wstring* pRecipientsText, std::intptr_t pRecipientsFont,
                                     std::int32_t textARGB, std::intptr_t pRecipientsFormat, std::int32_t canvasARGB,
                                     std::int32_t selectedCanvasARGB, std::int32_t canvasWidth,
                                     std::int32_t canvasHeight) = 0;  // 19
    virtual HRESULT GetObjectRect(std::int32_t* lpRect) = 0;            // 20
    virtual HRESULT UpdateRecipients(std::int32_t bDrawSelectedBkgnd) = 0;  // 21
    virtual HRESULT InsertRecipients2(const std::wstring* pRecipientsText, std::intptr_t pRecipientsFont,
                                      std::int32_t textARGB, std::intptr_t pRecipientsFormat, std::int32_t canvasARGB,
                                      std::int32_t selectedCanvasARGB, std::int32_t canvasWidth,
                                      std::int32_t canvasHeight, std::int32_t bDrawSelectedBkgnd) = 0;  // 22

    // The view: draws the control into `bounds` of the container's canvas.
    virtual void Draw(plat::Canvas& dc, const plat::Rect& bounds) = 0;
    // The container; null for none (view changes then reach nobody).
    virtual void SetClientSite(IDynGifSite* site) = 0;
};

}  // namespace dyngif

// The exports of an in-process server. Registration records both program
// ids and the class id in plat's class registry, with this library's path.
extern "C" {
std::int32_t DllRegisterServer();
std::int32_t DllUnregisterServer();
// kDynOk when no control of the library is alive.
std::int32_t DllCanUnloadNow();
// `install` true registers, false unregisters; the command line ("user")
// changes nothing: the registry is per user already.
std::int32_t DllInstall(int install, const wchar_t* cmdLine);
}
