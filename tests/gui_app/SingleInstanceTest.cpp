#include "gui_support/SecondStart.h"

#include "app/ui/SingleInstance.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cstring>
#include <string>

namespace veltro::test {
namespace {

using ui::SingleInstance;

TEST(SingleInstance, ASecondStartHandsItsCommandLineToTheFirst) {
    SingleInstance first(testSocketName());
    ASSERT_TRUE(first.listen());
    // The second cannot listen beside it: it hands over instead.
    EXPECT_FALSE(SingleInstance(testSocketName()).listen());

    const struct {
        std::vector<std::string> arguments;
        QString handed;
    } cases[] = {
        {{"/home/player/Downloads/Fleet Mod 1.2.zip"}, QStringLiteral("\"/home/player/Downloads/Fleet Mod 1.2.zip\"")},
        {{"C:\\Mods\\D\u00e9fiant.Veltro"}, QStringLiteral("C:\\Mods\\D\u00e9fiant.Veltro")},
        // A start without a file only brings the program to the front.
        {{}, QString()},
    };
    for (const auto& c : cases) {
        QString handed = QStringLiteral("(nothing)");
        const auto connection = QObject::connect(&first, &SingleInstance::commandLineHanded,
                                                 [&](const QString& commandLine) { handed = commandLine; });
        EXPECT_TRUE(handOverFromSecondStart(first, testSocketName(), c.arguments));
        EXPECT_EQ(handed, c.handed);
        QObject::disconnect(connection);
    }
}

TEST(SingleInstance, NobodyListeningMeansNoHandOver) {
    SingleInstance lone(testSocketName() + QStringLiteral("-lone"));
    EXPECT_FALSE(lone.handOver("\"x.Veltro\"", 2000));
    EXPECT_TRUE(lone.listen());
}

#ifndef _WIN32
// A program that crashed leaves its socket file; the next start takes the name over instead of
// handing its file to nobody.
TEST(SingleInstance, ASocketLeftByACrashIsTakenOver) {
    const QString name = testSocketName() + QStringLiteral("-crashed");
    const QByteArray path = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + name);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);   // bound, never listened on, never removed: what a crash leaves

    SingleInstance next(name);
    EXPECT_FALSE(next.handOver("\"x.Veltro\"", 2000));
    EXPECT_TRUE(next.listen());
    EXPECT_TRUE(handOverFromSecondStart(next, name, {"/tmp/Ship.Veltro"}));
}
#endif

TEST(SingleInstance, EachUserHasANameOfItsOwn) {
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", "/home/one");
    const QString one = SingleInstance::nameForThisUser();
    qputenv("HOME", "/home/two");
    const QString two = SingleInstance::nameForThisUser();
    qputenv("HOME", home);
#ifndef _WIN32
    EXPECT_NE(one, two);
#endif
    EXPECT_TRUE(one.startsWith(QStringLiteral("veltro-installer-")));
}

} // namespace
} // namespace veltro::test
