/*
 * Lets the user pick a folder from two widgets. FolderList shows the folders from the root down to
 * the open folder, then that folder's subfolders one level deeper, each indented by its depth. A
 * double click or Enter on a row reopens the list there and emits pathChanged. A file-system
 * watcher on the open folder rebuilds the list when its contents change. DriveList fills a combo
 * box with the mounted volumes, and can pick the volume that holds a given path without
 * signalling.
 */
#include "app/ui/FolderLists.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>

namespace veltro::ui {

namespace {
// Item data roles for each row: its absolute path, whether it is the open folder, and its indent
// level.
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kOpenFolderRole = Qt::UserRole + 2;
constexpr int kDepthRole = Qt::UserRole + 3;

// Indents glyph and name together by the entry's depth, so the tree reads as one.
class IndentDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Twelve pixels per level; a row at depth 3 is shifted 36 pixels.
    static int indent(const QModelIndex& index) { return index.data(kDepthRole).toInt() * 12; }

    // Only the left edge of the rectangle moves, so the style draws both glyph and name from the
    // indented start.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem shifted(option);
        shifted.rect.adjust(indent(index), 0, 0, 0);
        QStyledItemDelegate::paint(painter, shifted, index);
    }
    // The width grows by the same amount, so horizontal scrolling reaches the end of an indented
    // name.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indent(index), 0);
    }
};

} // namespace

FolderList::FolderList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new IndentDelegate(this));
    // A double click, not the style's "activation", which some styles give a single click.
    connect(this, &QListWidget::itemDoubleClicked, this, &FolderList::openEntry);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FolderList::followFolder);
}

// Accepting the key and skipping the base handler keeps Enter from also reaching the parent
// widget.
void FolderList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        openEntry(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

// setPath resets the highlight to the open folder, so the row highlighted before the rebuild is
// found again by its path. If the folder can no longer be read, the list stays as it was.
void FolderList::followFolder() {
    const QString highlighted = currentItem() ? currentItem()->data(kPathRole).toString() : QString();
    if (!setPath(path_)) return;
    for (int row = 0; row < count(); ++row) {
        if (item(row)->data(kPathRole).toString() == highlighted) setCurrentRow(row);
    }
}

// Gives -1 for a row that does not exist.
int FolderList::depth(int row) const {
    const QListWidgetItem* entry = item(row);
    return entry ? entry->data(kDepthRole).toInt() : -1;
}

// Returns false and leaves the list untouched for an empty, missing or unreadable folder. For
// "/home/me/bc" the rows are "/", "home", "me" and "bc" at depths 0 to 3, then bc's subfolders at
// depth 4.
bool FolderList::setPath(const QString& folder) {
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() || !info.isReadable()) return false;
    // The absolute path has no "." or ".." parts, so the chain and the comparisons with path_
    // match exactly.
    const QString canonical = QDir(info.absoluteFilePath()).absolutePath();
    clear();
    QStringList chain;
    QDir dir(canonical);
    chain.prepend(dir.absolutePath());
    while (!dir.isRoot() && dir.cdUp()) chain.prepend(dir.absolutePath());
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    auto add = [this](const QIcon& glyph, const QString& name, const QString& path, int depth, bool isOpen) {
        auto* item = new QListWidgetItem(glyph, name);
        item->setData(kPathRole, path);
        item->setData(kOpenFolderRole, isOpen);
        item->setData(kDepthRole, depth);
        addItem(item);
    };
    int depth = 0;
    for (const QString& p : chain) {
        const QString name = QDir(p).isRoot() ? QDir::toNativeSeparators(p) : QFileInfo(p).fileName();
        add(open, name, p, depth++, p == canonical);
    }
    const QStringList children =
        QDir(canonical).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& child : children) add(closed, child, QDir(canonical).filePath(child), depth, false);
    // A rebuild of the same folder keeps its watch; only a new folder replaces it.
    if (path_ != canonical) {
        if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
        watcher_.addPath(canonical);
    }
    path_ = canonical;
    // The last chain entry is the open folder's row.
    setCurrentRow(chain.size() - 1);
    // The rows are placed now, not at the next paint, so the view can scroll to them.
    executeDelayedItemsLayout();
    // Scrolled to the last subfolder first and back to the open folder then: the open folder
    // ends as high as it must for its subfolders to show, and never leaves the view.
    scrollToItem(item(count() - 1));
    scrollToItem(currentItem());
    return true;
}

// When nothing is highlighted, falls back to the open folder. The result uses the platform's
// separators.
QString FolderList::highlightedPath() const {
    const QListWidgetItem* item = currentItem();
    return QDir::toNativeSeparators(item ? item->data(kPathRole).toString() : path_);
}

// Nothing happens for no row or for the open folder itself; pathChanged is emitted only when the
// new folder could be opened.
void FolderList::openEntry(QListWidgetItem* item) {
    if (item == nullptr) return;
    const QString target = item->data(kPathRole).toString();
    if (target == path_) return;
    if (setPath(target)) emit pathChanged(path());
}

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    refresh();
    // activated fires only on a user's choice, so filling or selecting in code never emits
    // driveChanged.
    connect(this, &QComboBox::activated, this, [this](int) { emit driveChanged(currentRoot()); });
}

void DriveList::refresh() {
    const QSignalBlocker block(this);
    clear();
    QStringList seen;
    auto add = [&](const QString& root, const QString& label) {
        // Skips an empty root or one already listed; a label is shown as "root [label]".
        if (root.isEmpty() || seen.contains(root)) return;
        seen << root;
        addItem(label.isEmpty() ? QDir::toNativeSeparators(root)
                                : QDir::toNativeSeparators(root) + QStringLiteral(" [") + label + QStringLiteral("]"),
                root);
    };
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady()) continue;
        const QString root = volume.rootPath();
#ifndef Q_OS_WIN
        // Kernel and service mounts are not drives a user keeps a game on.
        if (root.startsWith(QLatin1String("/proc")) || root.startsWith(QLatin1String("/sys")) ||
            root.startsWith(QLatin1String("/dev")) || root.startsWith(QLatin1String("/run")))
            continue;
#endif
        add(root, volume.displayName() == root ? QString() : volume.displayName());
    }
#ifndef Q_OS_WIN
    // The home folder is added unless a volume already has it as its root.
    add(QDir::homePath(), QStringLiteral("home"));
#endif
}

// The longest root that contains the path wins. For "/home/me/bc" with roots "/" and "/home",
// "/home" is chosen. Appending "/" keeps "/home2" from matching "/home". Signals are blocked, so
// no driveChanged is emitted.
bool DriveList::selectDriveOf(const QString& path) {
    if (path.isEmpty()) return false;
    const QString absolute = QDir(QDir::fromNativeSeparators(path)).absolutePath();
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < count(); ++i) {
        const QString root = itemData(i).toString();
        const bool inside = absolute.compare(root, Qt::CaseInsensitive) == 0 ||
                            absolute.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'),
                                                Qt::CaseInsensitive);
        if (inside && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    if (best < 0) return false;
    const QSignalBlocker block(this);
    setCurrentIndex(best);
    return true;
}

// Empty when the list has no entries.
QString DriveList::currentRoot() const { return currentData().toString(); }

} // namespace veltro::ui
