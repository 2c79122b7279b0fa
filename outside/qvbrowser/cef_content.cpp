#include "cef_content.h"

#include "owned_messages.h"
#include "pane_calls.h"
#include "qvutility.h"
#include "text/text.h"
#include "ui/html_dialog.h"
#include "ui/web/web_view.h"

IMPLEMENT_QV_CONTENT(CefContent, QvContent)

namespace {

bool g_engineStarted = false;

constexpr int kWebViewId = 32817;
constexpr plat::Color kBlankPane = plat::rgb(16, 20, 28);

}  // namespace

CefContent::CefContent() : props_(std::make_unique<CWeb_SerializeData>()) {}

CefContent::CefContent(const std::wstring& address) : CefContent() {
    if (QvHtmlDialog::isAllowedAddress(address)) {
        address_ = address;
        props_->URL = plat::text::toUtf8(address);
        // A pane made for its own page takes only addresses handed later.
        handed_ = QvContent::GetShare().text3;
    }
}

CefContent::~CefContent() { view_.reset(); }

bool CefContent::initcef() {
    g_engineStarted = true;
    return true;
}

void CefContent::shutdowncef() { g_engineStarted = false; }

bool CefContent::IsEngineStarted() { return g_engineStarted; }

void CefContent::Serialize(QvSerialize& archive) {
    props_->Serialize(archive);
    set_border(props_->DrawBorder);
    // A loaded layout names the page in its own text; only web addresses count.
    const std::wstring loaded = plat::text::fromUtf8(props_->URL);
    if (loaded != address_) {
        if (QvHtmlDialog::isAllowedAddress(loaded)) {
            Navigate(loaded);
            handed_ = QvContent::GetShare().text3;
        } else {
            props_->URL = plat::text::toUtf8(address_);
        }
    }
}

void CefContent::SaveToMemory(QvSerialize& archive) { props_->SaveToMemory(archive); }

bool CefContent::Create(plat::Window* parent) {
    if (!parent) return false;
    QvContent::Create(parent);
    host_ = parent->handle();
    view_ = std::make_unique<plat::WebView>();
    view_->setContextMenuEnabled(false);
    view_->setBridgeName(kPageObject);
    view_->setBridgeHandler(
        [this](const std::string& method, const std::string& args) { return OnPageCall(method, args); });
    if (!view_->create(*parent, kWebViewId, plat::Rect::fromSize(0, 0, 1, 1))) {
        view_.reset();
        return true;
    }
    view_->hide();
    if (!address_.empty()) view_->navigate(address_);
    return true;
}

bool CefContent::Navigate(const std::wstring& address) {
    if (!Show(address)) return false;
    props_->URL = plat::text::toUtf8(address);
    return true;
}

bool CefContent::Show(const std::wstring& address) {
    if (!QvHtmlDialog::isAllowedAddress(address)) return false;
    address_ = address;
    if (view_) view_->navigate(address_);
    return true;
}

void CefContent::fetchgoodsdata(link_message_info info) {
    QvContent::fetchgoodsdata(info);
    if (!props_->SHAREED) return;
    const std::wstring& shared = QvContent::GetShare().text3;
    // An address is shown once, when it is handed; the user's own moves
    // inside the page stay until another one is handed.
    if (shared.empty() || shared == handed_) return;
    handed_ = shared;
    // A handed page is shown, not kept: the layout keeps the pane's own
    // page, which the pane shows again when its page is opened anew.
    Show(shared);
}

std::string CefContent::OnPageCall(const std::string& method, const std::string& argsJson) {
    if (!view_ || !qvbrowser::SameOrigin(view_->url(), address_)) return "false";
    const auto request = qvbrowser::ParsePaneCall(method, argsJson);
    if (!request) return "false";
    return qvpanel::PostOwnedText(host_, request->message, request->text, request->kind) ? "true" : "false";
}

void CefContent::SetRect(plat::Rect r) {
    QvContent::SetRect(r);
    placeView();
}

void CefContent::SetRunTimeRectStat(int stat) {
    QvContent::SetRunTimeRectStat(stat);
    placeView();
}

void CefContent::placeView() {
    if (!view_ || !view_->exists()) return;
    const plat::Rect r = get_Rect();
    if (r.width() <= 0 || r.height() <= 0 || !IsEnabled()) {
        view_->hide();
        return;
    }
    view_->move(r);
    view_->show();
}

void CefContent::Paint(plat::Canvas* dc, const plat::Rect& clip) {
    QvContent::Paint(dc, clip);
    // The view covers the pane; without one the pane stays a dark blank.
    if (dc && (!view_ || !view_->exists())) dc->fillRect(get_Rect(), kBlankPane);
}
