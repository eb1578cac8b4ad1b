#include "install/ui/PackageFileList.h"

#include "install/PackageInstaller.h"

#include <QDir>
#include <QFileInfo>

namespace veltro::ui {

PackageFileList::PackageFileList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

bool PackageFileList::setFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() || !info.isReadable()) return false;
    folder_ = QDir(info.absoluteFilePath()).absolutePath();
    refresh();
    return true;
}

void PackageFileList::refresh() {
    clear();
    if (folder_.isEmpty()) return;
    QDir dir(folder_);
    QStringList patterns;
    for (const std::string& pattern : install::sourceFilePatterns()) patterns << QString::fromStdString(pattern);
    dir.setNameFilters(patterns);
    // Without QDir::CaseSensitive the pattern ignores letter case, as the Windows file list does.
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    addItems(dir.entryList());
}

void PackageFileList::selectNames(const QStringList& names) {
    for (int row = 0; row < count(); ++row) item(row)->setSelected(names.contains(item(row)->text()));
}

QStringList PackageFileList::selectedNames() const {
    QStringList names;
    for (int row = 0; row < count(); ++row)
        if (item(row)->isSelected()) names << item(row)->text();
    return names;
}

} // namespace veltro::ui
