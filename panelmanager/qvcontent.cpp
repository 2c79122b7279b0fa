/*
 * Gives a pane content its default behaviour: it declines activation, answers -1 to messages and
 * saves nothing until a derived class overrides this. The working parts are the paint cache, which
 * SetRect drops and Paint makes again, the links through which Notify passes goods to other
 * contents, and one share record common to all contents. The named Serialize and SaveToMemory
 * overloads carry the visible flag.
 */
#include "qvcontent.h"

#include <algorithm>

#include "qvserialize.h"
#include "ui/window.h"

bool QvContent::sm_bF6 = false;

const plat::RuntimeClass QvContent::classInfo{"QvContent", &plat::Object::classInfo,
                                              plat::RuntimeClass::factory<QvContent>};

namespace {

QvShare& shareRecord() {
    static QvShare share;
    return share;
}

}  // namespace

QvContent::QvContent() = default;

QvContent::~QvContent() { DropPaintCache(); }

void QvContent::Serialize(QvSerialize&) {}
void QvContent::SaveToMemory(QvSerialize&) {}

// Creates no window: it only remembers the parent, which ReSetFocus and is_Window rely on later.
bool QvContent::Create(plat::Window* parent) {
    if (parent == nullptr) return false;
    parentWnd = parent;
    return true;
}

void QvContent::DropPaintCache() {
    paintDC.reset();  // the canvas goes before the image it draws on
    paintBitmap = plat::Image();
    paintCached = false;
}

void QvContent::SetRect(plat::Rect r) {
    // The cached image has the old size, so it must go before rect changes.
    if (paintCached) DropPaintCache();
    adjust_rectContent(r);
    rect = r;
}

// Makes a blank cache of the size of rect and draws nothing; both arguments are ignored. Later
// calls return at once until DropPaintCache runs.
void QvContent::Paint(plat::Canvas*, const plat::Rect&) {
    if (paintCached) return;
    paintCached = true;
    // A canvas needs pixels: an empty pane still gets a one-pixel cache.
    paintBitmap = plat::Image(std::max(1, rect.width()), std::max(1, rect.height()));
    paintDC = std::make_unique<plat::Canvas>(paintBitmap);
}

void QvContent::fetchgoodsdata(link_message_info info) { goods = info; }

// Only ever takes the focus for the parent; passing false does not give it up.
void QvContent::ReSetFocus(bool focus) {
    if (!focus || parentWnd == nullptr || !parentWnd->exists()) return;
    if (!parentWnd->hasFocus()) parentWnd->setFocus();
}

bool QvContent::IsCanActive() { return false; }
void QvContent::RecvLinkInfo(const link_message_info&) {}
void QvContent::SetRunTimeRectStat(int stat) { runTimeRectStat = stat; }
int QvContent::GetFixedHeight() { return 0; }
int QvContent::GetFixedWidth() { return 0; }
void QvContent::clearData() {}
int QvContent::DealStandardMessage(int, WINDOWS_MSG) { return -1; }
int QvContent::DealCommandMessage(int) { return -1; }
int QvContent::DealCustomizedMessage(int, MSG_PARAM) { return -1; }
link_message_info QvContent::get_goods_info() { return goods; }

bool QvContent::is_Window() const { return parentWnd != nullptr && parentWnd->exists(); }

// Appends without looking for duplicates, so a content added twice is told twice; the overload
// below replaces the whole list instead.
void QvContent::AddLinkInfo(QvContent* content) { links.push_back(content); }
void QvContent::AddLinkInfo(const std::vector<QvContent*>& contents) { links = contents; }

void QvContent::Notify(const link_message_info& info) {
    // A receiver may change this content's links; walk a copy.
    const std::vector<QvContent*> targets = links;
    for (QvContent* target : targets)
        if (target) target->RecvLinkInfo(info);
}

QvShare& QvContent::GetShare() { return shareRecord(); }
void QvContent::SetShare(const QvShare& share) { shareRecord() = share; }

// Takes over the two ids only; the other fields of goods keep their values.
void QvContent::initfromshare() {
    goods.goods_id = shareRecord().goods_id;
    goods.block_id = shareRecord().block_id;
}

// Margins widen the rectangle: with 2 on each side, left 10 and right 50 become 8 and 52.
void QvContent::adjust_rectContent(plat::Rect& r) const {
    r.left -= margins.left;
    r.top -= margins.top;
    r.right += margins.right;
    r.bottom += margins.bottom;
}

void QvContent::PrepareDC(plat::Canvas* dc, const plat::Rect& r) {
    if (dc == nullptr) return;
    // An empty rectangle maps 1:1 rather than by a zero extent.
    const plat::Size extent{std::max(1, r.width()), std::max(1, r.height())};
    dc->setMapMode(plat::MapMode::Anisotropic);
    dc->setViewportExt(extent);
    dc->setViewportOrg({0, 0});
    dc->setWindowExt(extent);
    // With r starting at (100, 50), that logical point lands on the canvas's (0, 0), so contents
    // draw in pane coordinates.
    dc->setWindowOrg({r.left, r.top});
}

void QvContent::draw_Border(plat::Canvas* dc, const plat::Rect& r, plat::Color color) {
    if (!border || dc == nullptr) return;
    // Two strokes start at the top right corner of the shrunken rectangle, one by the top left,
    // one by the bottom right; the caller's pen and raster mode are put back afterwards.
    const plat::Rect f = r.inflate(-1, -1);
    const plat::Pen oldPen = dc->pen();
    const plat::Rop2 oldRop = dc->rop2();
    dc->setPen(plat::Pen{plat::PenStyle::Solid, 0, color});
    dc->setRop2(plat::Rop2::CopyPen);
    dc->moveTo(f.right, f.top);
    dc->polyline({{f.right, f.top}, {f.left, f.top}, {f.left, f.bottom}});
    dc->moveTo(f.right, f.top);
    dc->polyline({{f.right, f.top}, {f.right, f.bottom}, {f.left - 1, f.bottom}});
    dc->setPen(oldPen);
    dc->setRop2(oldRop);
}

void QvContent::Serialize(QvSerialize& archive, const char* name) {
    if (name == nullptr) return;
    QvSerializeWrapper scope(archive, name, 1);
    if (!scope.IsOK()) return;
    // Read through a local, so enabled keeps its value when the key is absent.
    unsigned int visible = static_cast<unsigned int>(enabled);
    if (scope.Get("IsVisible", visible)) enabled = static_cast<int>(visible);
}

void QvContent::SaveToMemory(QvSerialize& archive, const char* name) {
    if (name == nullptr) return;
    QvSerializeWrapper scope(archive, name, 1);
    if (!scope.IsOK()) return;
    scope.MemSet("IsVisible", enabled);
}
