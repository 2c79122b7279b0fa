#pragma once
// The content base: everything that fills a pane of a page derives from
// QvContent. The page knows panes only through it: it creates contents by
// class name from a saved layout, gives them a rectangle, paints them,
// routes input and private messages to them and asks them to fetch data for
// the shared current goods.
//
// Contents run on the UI thread of the program that hosts the page; nothing
// here is locked. Data arriving on other threads reaches contents as posted
// window messages.
//
// Contents are runtime classes of the window layer, created by class name
// from saved layouts; a content class registers with DECLARE_QV_CONTENT in
// its class and IMPLEMENT_QV_CONTENT in one source file (content_factory.h).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/runtime_class.h"
#include "ui/types.h"

namespace plat {
class Window;
}
class QvSerialize;

// The linkage message between contents; 0 means none.
struct link_message_info {
    std::uint32_t goods_id = 0;
    std::uint32_t block_id = 0;
};

// The shared current goods, one per process (QvContent::GetShare). The five
// texts are set by the programs that set the share; this library copies
// them whole and gives them no meaning.
struct QvShare {
    std::uint32_t goods_id = 0;
    std::uint32_t block_id = 0;
    std::wstring text1{};  // defaults let a share name only its ids
    std::wstring text2{};
    std::wstring text3{};
    std::wstring text4{};
    std::wstring text5{};
    friend bool operator==(const QvShare&, const QvShare&) = default;
};

// A window message as handed to a page, node or content. Fields a code does
// not use are 0; the layout itself reads only x and y.
struct WINDOWS_MSG {
    std::int32_t nFlags = 0;  // key and button flags
    std::int32_t x = 0;       // client point of the page window (mouse codes)
    std::int32_t y = 0;
    std::int32_t nDelta = 0;  // wheel delta
    std::int32_t nChar = 0;   // key code
    std::int32_t nRepCnt = 0;
};

// The parameters of a private message as posted. They often carry pointers
// the sender owns for the duration of the call, so they are pointer-sized.
struct MSG_PARAM {
    plat::WParam wParam = 0;
    plat::LParam lParam = 0;
};

class QvContent : public plat::Object {
public:
    QvContent();
    virtual ~QvContent();
    QvContent(const QvContent&) = delete;
    QvContent& operator=(const QvContent&) = delete;

    static const plat::RuntimeClass classInfo;
    const plat::RuntimeClass& runtimeClass() const override { return classInfo; }
    // The registered class name; saved layouts name contents by it.
    const char* GetRuntimeClassName() const { return runtimeClass().name(); }
    static QvContent* CreateObject() { return new QvContent; }

    // Loads or stores the content's own elements inside its node element.
    virtual void Serialize(QvSerialize& archive);
    // Updates the content's elements in a layout kept in memory.
    virtual void SaveToMemory(QvSerialize& archive);
    // Stores the page window (not owned); false for none.
    virtual bool Create(plat::Window* parent);
    // Drops the paint cache, then stores the rectangle grown by the margins.
    virtual void SetRect(plat::Rect r);
    // Creates the paint cache when there is none; draws nothing.
    virtual void Paint(plat::Canvas* dc, const plat::Rect& clip);
    // Takes the goods as current; the page passes an empty record and the
    // content reads QvShare itself.
    virtual void fetchgoodsdata(link_message_info info);
    // With true, gives the page window the keyboard focus unless it has it.
    virtual void ReSetFocus(bool focus);
    // Whether a click in view mode may make the pane active.
    virtual bool IsCanActive();
    // Receives what a linked content sends with Notify.
    virtual void RecvLinkInfo(const link_message_info& info);
    virtual void SetRunTimeRectStat(int stat);
    // Non-zero: the layout keeps the pane at this many pixels.
    virtual int GetFixedHeight();
    virtual int GetFixedWidth();
    virtual void clearData();
    // -1: not handled.
    virtual int DealStandardMessage(int code, WINDOWS_MSG msg);
    virtual int DealCommandMessage(int code);
    virtual int DealCustomizedMessage(int code, MSG_PARAM param);
    virtual link_message_info get_goods_info();

    int get_ContentType() const { return contentType; }
    // A content made by class name takes the kind its maker asks for (the
    // main view's commands make one class in two kinds).
    void set_ContentType(int type) { contentType = type; }
    plat::Rect& get_Rect() { return rect; }
    void Enable(int on) { enabled = on; }
    int IsEnabled() const { return enabled; }
    void set_border(bool on) { border = on; }
    bool get_border() const { return border; }
    bool IsActive() const { return active; }
    void SetActiveContent(const QvContent* content) { active = content == this; }
    bool is_Window() const;
    plat::Window* GetParentWnd() const { return parentWnd; }

    void AddLinkInfo(QvContent* content);
    void AddLinkInfo(const std::vector<QvContent*>& contents);  // replaces the list
    std::vector<QvContent*> GetLinkInfo() const { return links; }
    // RecvLinkInfo on every linked content, in list order.
    void Notify(const link_message_info& info);

    static QvShare& GetShare();
    // After changing the share a program calls QvNodePanel::QvShareChanged.
    static void SetShare(const QvShare& share);
    // Set by the main program when the user opens the F6 page; read and
    // cleared by the quote list. This library never touches it.
    static bool sm_bF6;

    // For derived contents: open (or create) the element `name` and load or
    // store "IsVisible" there. Loading reads it into the enabled flag;
    // storing leaves the element empty. A null name does nothing.
    void Serialize(QvSerialize& archive, const char* name);
    void SaveToMemory(QvSerialize& archive, const char* name);

protected:
    void adjust_rectContent(plat::Rect& r) const;
    void initfromshare();
    // Maps dc so that drawing in page coordinates lands in a bitmap of the
    // rectangle's size with the rectangle's top-left at (0, 0).
    static void PrepareDC(plat::Canvas* dc, const plat::Rect& r);
    // A one-pixel frame just inside r, when the border flag is set.
    void draw_Border(plat::Canvas* dc, const plat::Rect& r, plat::Color color);
    void DropPaintCache();

    int contentType = 0;       // set by every content class in its constructor
    int runTimeRectStat = 0;
    bool active = false;
    bool border = false;
    bool paintCached = false;  // paintBitmap and paintDC exist
    plat::Rect rect;           // page-window client coordinates
    plat::Rect margins;        // left, top, right, bottom amounts SetRect grows by
    plat::Image paintBitmap;   // the cache: draw through paintDC
    std::unique_ptr<plat::Canvas> paintDC;
    link_message_info goods;
    std::vector<QvContent*> links;  // not owned
    plat::Window* parentWnd = nullptr;
    int enabled = 1;           // 0 while an expand covers the pane; saved as "IsVisible"
};
