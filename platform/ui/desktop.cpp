/*
 * Puts the clipboard, alert sound, WAV playback, screen capture and web address opening behind
 * plain functions, converting between the program's own types and Qt's at each boundary. Failure
 * comes back as false, an empty string or a null image. The one piece of state kept here is the
 * replaceable URL opener, which openUrl consults after its own checks.
 */
#include "desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

#include "image_internal.h"
#include "qt_convert.h"

namespace plat::clipboard {

bool setText(const std::wstring& text) {
    QClipboard* c = QGuiApplication::clipboard();
    if (!c) return false;
    c->setText(qt::str(text));
    return true;
}

std::wstring text() {
    QClipboard* c = QGuiApplication::clipboard();
    return c ? qt::wstr(c->text()) : std::wstring();
}

bool hasText() {
    QClipboard* c = QGuiApplication::clipboard();
    const QMimeData* d = c ? c->mimeData() : nullptr;
    return d && d->hasText();
}

bool setImage(const Image& img) {
    QClipboard* c = QGuiApplication::clipboard();
    // A null image is refused before the clipboard is touched, so its present content stays.
    if (!c || img.isNull()) return false;
    c->setImage(img.impl().image);
    return true;
}

Image image() {
    Image img;
    if (QClipboard* c = QGuiApplication::clipboard()) {
        QImage q = c->image();
        // Same pixel format as grab() produces.
        if (!q.isNull()) img.impl().image = q.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return img;
}

void clear() {
    if (QClipboard* c = QGuiApplication::clipboard()) c->clear();
}

}  // namespace plat::clipboard

namespace plat::sound {

void beep() { QApplication::beep(); }

bool playFile(const std::filesystem::path& wav) {
    std::error_code ec;
    // The error_code overload turns a file system error into false instead of an exception.
    if (!std::filesystem::is_regular_file(wav, ec)) return false;
    // The first player found decides the result; aplay is tried only when paplay is not installed.
    for (const char* player : {"paplay", "aplay"}) {
        const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(player));
        if (exe.isEmpty()) continue;
        // The file name is one argument; no shell sees it.
        QStringList args;
        if (QString::fromLatin1(player) == QLatin1String("aplay")) args << QStringLiteral("-q");
        args << QString::fromStdString(wav.string());
        return QProcess::startDetached(exe, args);
    }
    return false;
}

}  // namespace plat::sound

namespace plat::screen {

Rect virtualScreen() {
    // Uniting with a null rectangle yields the other one, so the origin is not drawn in by itself.
    QRect all;
    for (QScreen* s : QGuiApplication::screens()) all = all.united(s->geometry());
    return qt::rect(all);
}

Image grab(const Rect& area) {
    Image out;
    const QRect wanted = qt::rect(area).intersected(qt::rect(virtualScreen()));
    if (wanted.isEmpty()) return out;
    QImage result(wanted.size(), QImage::Format_ARGB32_Premultiplied);
    // Parts of the area that lie between or beside screens of unequal size stay black.
    result.fill(Qt::black);
    QPainter p(&result);
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect part = wanted.intersected(s->geometry());
        if (part.isEmpty()) continue;
        // grabWindow counts from the screen's own corner, the painter from the wanted area's. With
        // a screen at x 1920 and an area starting at 1800, the grab starts at 0 and is drawn at
        // 120.
        const QPoint inScreen = part.topLeft() - s->geometry().topLeft();
        const QPixmap shot = s->grabWindow(0, inScreen.x(), inScreen.y(), part.width(), part.height());
        p.drawPixmap(part.topLeft() - wanted.topLeft(), shot);
    }
    p.end();
    out.impl().image = result;
    return out;
}

}  // namespace plat::screen

namespace plat::desktop {
namespace {
// Built on first use, and returned by reference so that setUrlOpener can replace it.
std::function<bool(const std::wstring&)>& urlOpener() {
    static std::function<bool(const std::wstring&)> opener;
    return opener;
}
}  // namespace

bool openUrl(const std::wstring& url) {
    const QUrl u(qt::str(url), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    // Runs before either opener, so a replacement also gets only http and https addresses with a
    // host.
    if (!u.isValid() || u.host().isEmpty() || (scheme != u"http" && scheme != u"https")) return false;
    if (urlOpener()) return urlOpener()(url);
    return QDesktopServices::openUrl(u);
}

void setUrlOpener(std::function<bool(const std::wstring&)> opener) { urlOpener() = std::move(opener); }

}  // namespace plat::desktop
