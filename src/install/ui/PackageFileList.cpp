/*
 * Lists the files of one watched folder that match the installer's source patterns, sorted by name
 * regardless of case, in a list that allows several rows to be selected. setFolder checks the
 * folder, moves the single watcher onto it and rebuilds the list. When the watcher reports a
 * change, followFolder saves the selected names and the current row, rebuilds through refresh
 * (which clears everything), and then restores both by exact name. Return and Enter are taken out
 * of normal key handling and raised as the entered signal.
 */
#include "install/ui/PackageFileList.h"

#include "install/apply/PackageInstaller.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace veltro::ui {

namespace {

// A row is as wide as its name; painted no wider than the list, so that the style elides it.
class FittingDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem fitted(option);
        if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) {
            // The right edge is clamped to the viewport's last pixel. A row wider than the list is
            // then cut where it is seen, and the style elides its middle there rather than off
            // screen.
            fitted.rect.setRight(std::min(fitted.rect.right(), view->viewport()->width() - 1));
        }
        fitted.textElideMode = Qt::ElideMiddle;
        QStyledItemDelegate::paint(painter, fitted, index);
    }
};

} // namespace

PackageFileList::PackageFileList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setItemDelegate(new FittingDelegate(this));
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &PackageFileList::followFolder);
}

bool PackageFileList::setFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() || !info.isReadable()) return false;
    // Only one folder is watched at a time. Dropping the old paths first stops changes in an
    // earlier folder from rebuilding this list.
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    // The folder is stored as an absolute path, so the watched path and folder() agree however the
    // folder was given.
    folder_ = QDir(info.absoluteFilePath()).absolutePath();
    watcher_.addPath(folder_);
    refresh();
    return true;
}

void PackageFileList::followFolder() {
    // refresh clears the list, so the selection and the current row are saved by name beforehand.
    // A file that has vanished is simply not found again.
    const QStringList selected = selectedNames();
    const QString current = currentItem() ? currentItem()->text() : QString();
    refresh();
    selectNames(selected);
    if (const auto same = findItems(current, Qt::MatchExactly); !current.isEmpty() && !same.isEmpty()) {
        // NoUpdate moves the current row without disturbing the selection that selectNames has
        // just restored.
        setCurrentItem(same.front(), QItemSelectionModel::NoUpdate);
    }
}

void PackageFileList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The key is accepted and handled here only, so the base list never sees Return or Enter.
        event->accept();
        emit entered();
        return;
    }
    QListWidget::keyPressEvent(event);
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
    // entryList applies the name filters, the file filter and the sorting set above. Each match
    // becomes one row, and its tooltip holds the full name for when the delegate elides it.
    for (const QString& name : dir.entryList()) {
        auto* item = new QListWidgetItem(name, this);
        item->setToolTip(name);
    }
}

void PackageFileList::selectNames(const QStringList& names) {
    // Matching is by exact text. Every row whose name is absent is deselected, and names that
    // match no row are ignored.
    for (int row = 0; row < count(); ++row) item(row)->setSelected(names.contains(item(row)->text()));
}

QStringList PackageFileList::selectedNames() const {
    QStringList names;
    for (int row = 0; row < count(); ++row)
        if (item(row)->isSelected()) names << item(row)->text();
    return names;
}

} // namespace veltro::ui
