/*
 * Keeps one Qt tray icon and turns its signals into window messages posted to an owner. Adding
 * stores the owner, message number and id that every later report reads, then builds, connects and
 * shows the icon. Removal destroys the icon but leaves those fields and the tip in place, so a
 * live icon pointer alone tells whether the icon is added.
 */
#include "tray.h"

#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "image_internal.h"
#include "message.h"
#include "qt_convert.h"

namespace plat {

struct TrayIcon::Impl {
    std::unique_ptr<QSystemTrayIcon> icon;
    Handle owner = 0;
    std::uint32_t callback = 0;
    int id = 0;
    std::wstring tip;

    // Posts nothing while the owner or the message number is zero.
    void report(std::uint32_t what) const {
        if (owner && callback) post(owner, callback, static_cast<WParam>(id), static_cast<LParam>(what));
    }
};

TrayIcon::TrayIcon() : impl_(new Impl) {}
TrayIcon::~TrayIcon() { remove(); }

bool TrayIcon::add(Handle owner, std::uint32_t callbackMessage, int id, const Image& icon, const std::wstring& tip) {
    // A second add replaces the first: the old icon and its connections go before the fields its
    // reports read are overwritten.
    remove();
    impl_->owner = owner;
    impl_->callback = callbackMessage;
    impl_->id = id;
    impl_->tip = tip;
    impl_->icon = std::make_unique<QSystemTrayIcon>();
    setIcon(icon);
    impl_->icon->setToolTip(qt::str(tip));
    // The lambdas may hold this bare pointer because Impl owns the icon, and the connections end
    // with the icon.
    Impl* impl = impl_.get();
    QObject::connect(impl_->icon.get(), &QSystemTrayIcon::activated, impl_->icon.get(),
                     [impl](QSystemTrayIcon::ActivationReason r) {
                         switch (r) {
                             case QSystemTrayIcon::Trigger: impl->report(WM_LBUTTONUP); break;
                             case QSystemTrayIcon::DoubleClick: impl->report(WM_LBUTTONDBLCLK); break;
                             case QSystemTrayIcon::Context: impl->report(WM_RBUTTONUP); break;
                             default: break;
                         }
                     });
    QObject::connect(impl_->icon.get(), &QSystemTrayIcon::messageClicked, impl_->icon.get(),
                     [impl] { impl->report(NIN_BALLOONUSERCLICK); });
    impl_->icon->show();
    return true;
}

void TrayIcon::setIcon(const Image& icon) {
    // A null image leaves the current picture as it is.
    if (impl_->icon && !icon.isNull()) impl_->icon->setIcon(QIcon(QPixmap::fromImage(icon.impl().image)));
}

void TrayIcon::setTip(const std::wstring& tip) {
    impl_->tip = tip;
    if (impl_->icon) impl_->icon->setToolTip(qt::str(tip));
}

std::wstring TrayIcon::tip() const { return impl_->tip; }

bool TrayIcon::showBalloon(const std::wstring& title, const std::wstring& text, int timeoutMs, std::uint32_t kind) {
    if (!impl_->icon) return false;
    QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::NoIcon;
    // The kind is compared whole, so 0x2 gives Warning, while 0x12 matches none and shows no
    // symbol.
    if (kind == NIIF_INFO) icon = QSystemTrayIcon::Information;
    if (kind == NIIF_WARNING) icon = QSystemTrayIcon::Warning;
    if (kind == NIIF_ERROR) icon = QSystemTrayIcon::Critical;
    impl_->icon->showMessage(qt::str(title), qt::str(text), icon, timeoutMs);
    return true;
}

void TrayIcon::remove() {
    if (impl_->icon) impl_->icon->hide();
    impl_->icon.reset();
}

bool TrayIcon::isAdded() const { return impl_->icon != nullptr; }

bool TrayIcon::isAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayIcon::simulate(std::uint32_t mouseMessage) {
    if (impl_->icon) impl_->report(mouseMessage);
}

}  // namespace plat
