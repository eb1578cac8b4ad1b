#include "app/ui/FolderLists.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QStorageInfo>

namespace veltro::ui {

namespace {
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kOpenFolderRole = Qt::UserRole + 2;
} // namespace

FolderList::FolderList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemActivated, this, &FolderList::openEntry);
}

bool FolderList::setPath(const QString& folder) {
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() || !info.isReadable()) return false;
    const QString canonical = QDir(info.absoluteFilePath()).absolutePath();
    clear();
    QStringList chain;
    QDir dir(canonical);
    chain.prepend(dir.absolutePath());
    while (!dir.isRoot() && dir.cdUp()) chain.prepend(dir.absolutePath());
    int depth = 0;
    for (const QString& p : chain) {
        const QString name = QDir(p).isRoot() ? QDir::toNativeSeparators(p) : QFileInfo(p).fileName();
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) +
                                         QString::fromUtf8(depth == chain.size() - 1 ? "\u25A0 " : "\u25A1 ") + name);
        item->setData(kPathRole, p);
        item->setData(kOpenFolderRole, p == canonical);
        addItem(item);
        ++depth;
    }
    const QStringList children =
        QDir(canonical).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& child : children) {
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + QString::fromUtf8("\u25A1 ") + child);
        item->setData(kPathRole, QDir(canonical).filePath(child));
        item->setData(kOpenFolderRole, false);
        addItem(item);
    }
    path_ = canonical;
    setCurrentRow(chain.size() - 1);
    return true;
}

QString FolderList::highlightedPath() const {
    const QListWidgetItem* item = currentItem();
    return item ? item->data(kPathRole).toString() : path_;
}

void FolderList::openEntry(QListWidgetItem* item) {
    if (item == nullptr) return;
    const QString target = item->data(kPathRole).toString();
    if (target == path_) return;
    if (setPath(target)) emit pathChanged(path_);
}

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    refresh();
    connect(this, &QComboBox::activated, this, [this](int) { emit driveChanged(currentRoot()); });
}

void DriveList::refresh() {
    const QSignalBlocker block(this);
    clear();
    QStringList seen;
    auto add = [&](const QString& root, const QString& label) {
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
    add(QDir::homePath(), QStringLiteral("home"));
#endif
}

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

QString DriveList::currentRoot() const { return currentData().toString(); }

} // namespace veltro::ui
