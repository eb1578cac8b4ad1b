#pragma once

#include <QFileSystemWatcher>
#include <QListWidget>
#include <QString>

#include <vector>

namespace veltro::ui {

// The installer's file list: the packages and mod archives of one folder (the core's patterns,
// in any letter case), in name order regardless of case; several can be selected at once. It
// follows the folder: a file that arrives or goes shows at once, the selection staying. A name
// too long for the list loses its middle, and the whole of it is its tip.
class PackageFileList : public QListWidget {
    Q_OBJECT
public:
    explicit PackageFileList(QWidget* parent = nullptr);

    // Shows the packages of `folder`; false (and nothing changes) when it is not a readable folder.
    bool setFolder(const QString& folder);
    QString folder() const { return folder_; }
    // Reads the folder again; nothing stays selected.
    void refresh();

    // Selects exactly the entries whose names are in `names` (exact case).
    void selectNames(const QStringList& names);
    QStringList selectedNames() const;

signals:
    // Enter was pressed in the list: install what is selected.
    void entered();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void followFolder();

    QString folder_;
    QFileSystemWatcher watcher_;
};

} // namespace veltro::ui
