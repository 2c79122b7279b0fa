#include "file_dialog.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QTreeView>

#include "qt_convert.h"

namespace plat::detail {
namespace {

// Qt's Chinese texts lack the names of file types, which then read
// "Folder" and "PAG File" among Chinese labels.
class ChineseFileTypes : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        if (info.isRoot()) return QStringLiteral("驱动器");
        if (info.isDir()) return QStringLiteral("文件夹");
        const QString suffix = info.suffix();
        if (suffix.isEmpty()) return QStringLiteral("文件");
        return QStringLiteral("%1 文件").arg(suffix.toUpper());
    }
};

// A filter shows its name and then its patterns in brackets; a name that
// already ends with those brackets ("Page files(*.pag)") is shown as it is.
QString filterText(const FileFilter& filter) {
    QString patterns = qt::str(filter.patterns);
    patterns.replace(u';', u' ');
    const QString name = qt::str(filter.name);
    if (name.endsWith(u'(' + patterns + u')')) return name;
    return QStringLiteral("%1 (%2)").arg(name, patterns);
}

}  // namespace

std::unique_ptr<QFileDialog> makeFileDialog(const FileChooserInfo& info, QWidget* parent) {
    QStringList filters;
    for (const auto& f : info.filters) filters << filterText(f);
    auto dialog = std::make_unique<QFileDialog>(parent, qt::str(info.title),
                                                QString::fromStdString(info.initial.string()));
    if (!filters.isEmpty()) dialog->setNameFilters(filters);
    static ChineseFileTypes types;
    dialog->setIconProvider(&types);
    switch (info.kind) {
        case FileChooserInfo::Kind::Open: dialog->setFileMode(QFileDialog::ExistingFile); break;
        case FileChooserInfo::Kind::OpenMany: dialog->setFileMode(QFileDialog::ExistingFiles); break;
        case FileChooserInfo::Kind::Save:
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            dialog->setFileMode(QFileDialog::AnyFile);
            break;
        case FileChooserInfo::Kind::Folder:
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly);
            break;
    }
    // The detail view's columns follow their cells, so a date is never cut;
    // the name takes the rest of the width.
    if (auto* view = dialog->findChild<QTreeView*>()) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    dialog->resize(760, 440);
    return dialog;
}

}  // namespace plat::detail
