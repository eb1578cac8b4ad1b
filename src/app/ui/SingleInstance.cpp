#include "app/ui/SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalSocket>
#include <QLockFile>

namespace veltro::ui {

namespace {

// A command line is a path or two; anything longer is not one of ours.
constexpr qint64 kLongestMessage = 64 * 1024;
constexpr char kTaken = '1';

} // namespace

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::receive);
}

QString SingleInstance::nameForThisUser() {
    const QByteArray home = QDir::homePath().toUtf8();
    const QByteArray digest = QCryptographicHash::hash(home, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("veltro-installer-") + QString::fromLatin1(digest);
}

bool SingleInstance::handOver(const std::string& commandLine, int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << QString::fromStdString(commandLine);
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // Taken only when the running program says so: one that is just ending may not answer.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == kTaken;
}

bool SingleInstance::listen() {
    // Neither system refuses a second listener on the name (Linux puts the new socket in the old
    // one's place, Windows opens another instance of the pipe), so whoever answers is asked
    // first; the lock keeps two programs starting at once from both finding nobody.
    QLockFile lock(QDir(QDir::tempPath()).filePath(name_ + QStringLiteral(".lock")));
    if (!lock.tryLock(5000)) return false;
    QLocalSocket probe;
    probe.connectToServer(name_);
    if (probe.waitForConnected(1000)) return false;
    // A program that crashed leaves its socket behind on Linux; nobody answers on it.
    QLocalServer::removeServer(name_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    return server_.listen(name_);
}

void SingleInstance::receive() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kLongestMessage) {
                socket->abort();
                return;
            }
            QDataStream in(socket);
            in.startTransaction();
            QString commandLine;
            in >> commandLine;
            if (!in.commitTransaction()) return;   // the rest is still on its way
            socket->putChar(kTaken);
            socket->flush();
            socket->disconnectFromServer();
            emit commandLineHanded(commandLine);
        });
    }
}

} // namespace veltro::ui
