#pragma once

#include <QComboBox>
#include <QDir>
#include <QFileSystemWatcher>
#include <QListWidget>
#include <QString>

namespace veltro::ui {

// A folder list in the Windows manner: the open folder's ancestors from the root down, the
// open folder itself, then its subfolders, indented, each behind a folder glyph (open for the
// chain down to the open folder). A click highlights an entry; a double click (or Enter) opens
// it and reports the change, whatever the style's habit for a single click. The open folder is
// kept in view with as many of its subfolders as fit, and followed: a subfolder made or removed
// shows at once.
class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);

    // Opens `folder`; false (and nothing changes) when it is not a readable folder.
    bool setPath(const QString& folder);
    // Paths come out as the system writes them (backslashes on Windows): they are shown, stored
    // in the settings and handed to the core as they are.
    QString path() const { return QDir::toNativeSeparators(path_); }
    // The highlighted entry as a full path; the open folder when nothing below it is highlighted.
    QString highlightedPath() const;
    // How deep `row` lies in the tree: 0 for the root.
    int depth(int row) const;

signals:
    void pathChanged(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openEntry(QListWidgetItem* item);
    void followFolder();
    QString path_;
    QFileSystemWatcher watcher_;
};

// The drive list: on Windows the drive letters; elsewhere the mounted volumes and the home
// folder, each shown with its root.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);
    void refresh();
    // Selects the drive holding `path`, without reporting a change; false when none does.
    bool selectDriveOf(const QString& path);
    QString currentRoot() const;

signals:
    void driveChanged(const QString& root);
};

} // namespace veltro::ui
