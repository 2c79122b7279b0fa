#include "file_chooser_hand.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include "modal_hand.h"

namespace testkit::tour {

namespace {

// How many looks the chooser's window has to take the focus into its name
// field once it stands.
constexpr int kClicksIntoField = 600;

}  // namespace

FileChooserHand::FileChooserHand(std::filesystem::path file)
    : file_(std::move(file)), timer_(lookingTimer([this] { look(); })) {}

FileChooserHand::~FileChooserHand() = default;

void FileChooserHand::look() {
    auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (chooser == nullptr || !chooser->isVisible()) return;
    auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = chooser->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    const auto fail = [&](std::string why) {
        timer_->stop();
        failure_ = std::move(why);
        pressQtKey(*chooser, Qt::Key_Escape);
    };
    if (name == nullptr || buttons == nullptr) return fail("the file chooser has no name field or buttons");
    // The chooser takes what is typed as the file only from a field that has
    // the focus (else it keeps the files its list chose on the way): a
    // click into the field first, as long as the window takes it.
    if (!name->hasFocus()) {
        if (++clicksIntoField_ > kClicksIntoField)
            return fail("the file chooser's name field does not take the focus");
        clickQtWidget(*name, QRectF(name->rect()).center());
        return;
    }
    timer_->stop();
    // The path typed over what the field held.
    pressQtKey(*name, Qt::Key_A, Qt::ControlModifier);
    for (const wchar_t c : file_.wstring())
        pressQtKey(*name, Qt::Key_unknown, Qt::NoModifier, std::wstring(1, c));
    if (name->text().toStdWString() != file_.wstring())
        return fail("the file chooser's name field reads \"" + name->text().toStdString() +
                    "\" after typing");
    if (chooser->selectedFiles() != QStringList{QString::fromStdWString(file_.wstring())})
        return fail("the file chooser takes \"" + chooser->selectedFiles().join(u',').toStdString() +
                    "\" for the typed file");
    // The field's suggestions, if they opened, are put away first.
    if (QWidget* suggestions = QApplication::activePopupWidget()) pressQtKey(*suggestions, Qt::Key_Escape);
    for (QAbstractButton* button : buttons->buttons()) {
        if (buttons->buttonRole(button) != QDialogButtonBox::AcceptRole || !button->isEnabled()) continue;
        clickQtWidget(*button, QRectF(button->rect()).center());
        answered_ = true;
        return;
    }
    fail("the file chooser's accept button is greyed");
}

}  // namespace testkit::tour
