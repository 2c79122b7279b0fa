/*
 * Runs dialogs on top of the window class and shows message boxes and choosers for files and
 * colours through Qt. A modal dialog is created hidden, initialised by message, shown and looped
 * until endDialog stores its code, then destroyed by doModal; endDialog itself destroys a modeless
 * one. The box and chooser functions first try a stored answerer and return its result before any
 * Qt widget is made; otherwise they block in a Qt dialog.
 */
#include "dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "file_dialog.h"
#include "internal.h"
#include "qt_convert.h"

namespace plat {
namespace {

std::function<int(const MessageBoxInfo&)>& boxAnswerer() {
    static std::function<int(const MessageBoxInfo&)> a;
    return a;
}
std::function<std::vector<std::filesystem::path>(const FileChooserInfo&)>& fileAnswerer() {
    static std::function<std::vector<std::filesystem::path>(const FileChooserInfo&)> a;
    return a;
}
std::function<std::optional<Color>(Color)>& colorAnswerer() {
    static std::function<std::optional<Color>(Color)> a;
    return a;
}

QWidget* widgetOf(Handle h) {
    Window* w = Window::fromHandle(h);
    return w ? w->nativeWidget() : nullptr;
}

}  // namespace

// ---- Dialog -----------------------------------------------------------------------

Dialog::~Dialog() { destroy(); }

int Dialog::doModal(Window* owner, Size size, const std::wstring& caption, std::uint32_t style) {
    const Rect r = centredOn(owner, size);
    modal_ = true;
    ended_ = false;
    // Visible is masked out whatever the caller passed, so the dialog stays hidden until
    // WM_INITDIALOG has built its controls and its size is settled.
    if (!Window::create(owner, r, (style & ~ws::Visible) | ws::Dialog, caption)) {
        modal_ = false;
        return -1;
    }
    int code = IDCANCEL;
    if (dispatch(WM_INITDIALOG) != 0 && !ended_) {
        // A dialog that took another size as it began, and did not place
        // itself, is centred at that size.
        const Rect now = windowRect();
        // Created at (100, 100) as 300 x 200 and now 400 x 200 at the same corner, it is centred
        // again; moved to (90, 100), it is left there.
        if (now.left == r.left && now.top == r.top && (now.width() != r.width() || now.height() != r.height()))
            centreOn(owner);
        show();
        code = runModalLoop();
    }
    // endDialog may already have run inside onInitDialog: endDialog(7) there skips the loop and 7
    // is returned. If onInitDialog just returns false, ended_ stays false and IDCANCEL stands.
    if (ended_) code = pendingCode_;
    destroy();
    modal_ = false;
    return code;
}

// The result of onInitDialog is ignored, but endDialog called from it destroys the window at once,
// and exists() then makes this return false.
bool Dialog::createModeless(Window* owner, const Rect& rect, const std::wstring& caption, std::uint32_t style) {
    modal_ = false;
    if (!Window::create(owner, rect, style | ws::Dialog, caption)) return false;
    dispatch(WM_INITDIALOG);
    return exists();
}

// Code and flag are set first because doModal reads them after the loop. A modal dialog is only
// hidden here, as doModal destroys it itself.
void Dialog::endDialog(int code) {
    pendingCode_ = code;
    ended_ = true;
    if (modal_) {
        hide();
        endModalLoop(code);
    } else {
        destroy();
    }
}

// IDOK and IDCANCEL count only with a zero high word and a zero lparam; IDOK with high word 1 goes
// on to Window::handleMessage.
LResult Dialog::handleMessage(Message& m) {
    switch (m.id) {
        case WM_INITDIALOG: return onInitDialog() ? 1 : 0;
        case WM_COMMAND:
            if (loWord(m.wparam) == IDOK && hiWord(m.wparam) == 0 && m.lparam == 0) {
                onOK();
                return 0;
            }
            if (loWord(m.wparam) == IDCANCEL && hiWord(m.wparam) == 0 && m.lparam == 0) {
                onCancel();
                return 0;
            }
            break;
        case WM_KEYDOWN:
            if (m.wparam == VK_ESCAPE) {
                onCancel();
                return 0;
            }
            if (m.wparam == VK_RETURN) {
                onOK();
                return 0;
            }
            break;
        // The base class never gets this message, so an onCancel override that does not call
        // endDialog keeps the dialog open.
        case WM_CLOSE: onCancel(); return 0;
        default: break;
    }
    return Window::handleMessage(m);
}

// ---- Message boxes ------------------------------------------------------------------

int messageBox(Handle owner, const std::wstring& text, const std::wstring& caption, std::uint32_t type) {
    const std::uint32_t buttons = type & 0xF;
    if (boxAnswerer()) return boxAnswerer()(MessageBoxInfo{owner, text, caption, type});

    QWidget* parent = widgetOf(owner);
    QMessageBox box(parent);
    box.setWindowTitle(qt::str(caption));
    box.setText(qt::str(text));
    switch (type & 0xF0) {
        case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    if (type & MB_TOPMOST) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    struct B {
        const char* text;
        QMessageBox::ButtonRole role;
        int id;
    };
    std::vector<B> list;
    switch (buttons) {
        case MB_OKCANCEL: list = {{"确定", QMessageBox::AcceptRole, IDOK}, {"取消", QMessageBox::RejectRole, IDCANCEL}}; break;
        case MB_YESNOCANCEL:
            list = {{"是", QMessageBox::YesRole, IDYES}, {"否", QMessageBox::NoRole, IDNO}, {"取消", QMessageBox::RejectRole, IDCANCEL}};
            break;
        case MB_YESNO: list = {{"是", QMessageBox::YesRole, IDYES}, {"否", QMessageBox::NoRole, IDNO}}; break;
        case MB_RETRYCANCEL: list = {{"重试", QMessageBox::AcceptRole, IDRETRY}, {"取消", QMessageBox::RejectRole, IDCANCEL}}; break;
        default: list = {{"确定", QMessageBox::AcceptRole, IDOK}}; break;
    }
    // exec() gives no usable id for buttons added by role, so each button is paired with its own
    // id and matched against clickedButton() afterwards.
    std::vector<std::pair<QAbstractButton*, int>> ids;
    for (const auto& b : list) ids.emplace_back(box.addButton(QString::fromUtf8(b.text), b.role), b.id);
    // In front of its owner, also a window of another program, and with
    // the keyboard: the user answers it before anything else.
    if (!parent && owner) detail::tieToOwner(box, owner);
    // The zero timer fires once exec() runs its event loop; called directly, these lines would
    // come before the box is shown. With the box as context, the call is dropped if the box is
    // gone.
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
    box.exec();
    for (const auto& [button, id] : ids)
        if (box.clickedButton() == button) return id;
    // Closed without a button: Cancel where there is one, else the only answer.
    return buttons == MB_OK ? IDOK : buttons == MB_YESNO ? IDNO : IDCANCEL;
}

void setMessageBoxAnswerer(std::function<int(const MessageBoxInfo&)> a) { boxAnswerer() = std::move(a); }
const std::function<int(const MessageBoxInfo&)>& messageBoxAnswerer() { return boxAnswerer(); }

// ---- Choosers ----------------------------------------------------------------------------

std::vector<std::filesystem::path> chooseFiles(const FileChooserInfo& info) {
    if (fileAnswerer()) return fileAnswerer()(info);
    const std::unique_ptr<QFileDialog> dialog = detail::makeFileDialog(info, widgetOf(info.owner));
    std::vector<std::filesystem::path> out;
    if (dialog->exec() != QDialog::Accepted) return out;
    // Each path is a copy, so it can be extended: saving "report" with default "txt" gives
    // "report.txt", while "report.v2" has a suffix and stays.
    for (QString p : dialog->selectedFiles()) {
        if (p.isEmpty()) continue;
        if (info.kind == FileChooserInfo::Kind::Save && !info.defaultExtension.empty() &&
            QFileInfo(p).suffix().isEmpty())
            p += u'.' + qt::str(info.defaultExtension);
        out.emplace_back(p.toStdString());
        // Only OpenMany can return several paths; the other kinds stop at the first one that is
        // not empty.
        if (info.kind != FileChooserInfo::Kind::OpenMany) break;
    }
    return out;
}

void setFileChooserAnswerer(std::function<std::vector<std::filesystem::path>(const FileChooserInfo&)> a) {
    fileAnswerer() = std::move(a);
}

std::optional<Color> chooseColor(Handle owner, Color initial) {
    if (colorAnswerer()) return colorAnswerer()(initial);
    QColor c = QColorDialog::getColor(qt::color(initial), widgetOf(owner), QString::fromUtf8("颜色"));
    // Qt reports a cancelled dialog as an invalid colour.
    if (!c.isValid()) return std::nullopt;
    return qt::color(c);
}

void setColorChooserAnswerer(std::function<std::optional<Color>(Color)> a) { colorAnswerer() = std::move(a); }

}  // namespace plat
