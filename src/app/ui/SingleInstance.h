#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <string>

namespace veltro::ui {

// One running program per user. A second start (a double-click on a Veltro while the program
// runs) hands its command line to the first through a local socket and ends; the first installs
// what it names. The socket admits only the user's own programs.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name`: the socket's name, nameForThisUser() in the program; tests use their own.
    explicit SingleInstance(QString name, QObject* parent = nullptr);

    // One name per user account (its home folder), so two players on one machine each have
    // their own program.
    static QString nameForThisUser();

    // Hands `commandLine` to a running program; true once that program has taken it, false when
    // none answers within `timeoutMs`.
    bool handOver(const std::string& commandLine, int timeoutMs = 5000) const;
    // Starts answering later starts; false when another program answers already (it is then
    // the one to hand over to).
    bool listen();

signals:
    void commandLineHanded(const QString& commandLine);

private:
    void receive();

    QString name_;
    QLocalServer server_;
};

} // namespace veltro::ui
