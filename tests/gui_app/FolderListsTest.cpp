#include "app/ui/FolderLists.h"
#include "app/ui/ScreenFrame.h"
#include "app/ui/Twips.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace veltro;
using veltro::ui::FolderList;

namespace {

// `depth` nested folders a/b/c/... under a fresh folder, the deepest holding `children`
// subfolders; returns the deepest.
QString nestedFolder(int depth, int children) {
    QString path = QString::fromStdString(test::makeTempDir("folders").string());
    for (int i = 0; i < depth; ++i) path += QStringLiteral("/level%1").arg(i);
    for (int i = 0; i < children; ++i) QDir().mkpath(path + QStringLiteral("/child%1").arg(i, 2, 10, QLatin1Char('0')));
    QDir().mkpath(path);
    return QDir::toNativeSeparators(path);
}

// The row shows whole from top to bottom (deep rows may run past the right edge).
bool rowInView(const FolderList& list, int row) {
    const QRect item = list.visualItemRect(list.item(row));
    return item.top() >= 0 && item.bottom() <= list.viewport()->rect().bottom();
}

int rowOf(const FolderList& list, const QString& name) {
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->text() == name) return row;
    return -1;
}

} // namespace

TEST(FolderList, ShowsEachFolderByNameBehindAFolderGlyphIndentedByItsDepth) {
    const QString open = nestedFolder(2, 2);
    FolderList list;
    ASSERT_TRUE(list.setPath(open));
    const int level0 = rowOf(list, QStringLiteral("level0"));
    const int level1 = rowOf(list, QStringLiteral("level1"));
    const int child = rowOf(list, QStringLiteral("child00"));
    ASSERT_GE(level0, 1) << "the root and the folders above come first";
    ASSERT_EQ(level1, level0 + 1);
    ASSERT_EQ(child, level1 + 1);
    EXPECT_EQ(rowOf(list, QStringLiteral("child01")), child + 1);
    for (int row = 0; row < list.count(); ++row) {
        // A name stands as it is: no characters drawn in front of it in place of a picture.
        EXPECT_EQ(list.item(row)->text(), list.item(row)->text().trimmed()) << row;
        EXPECT_FALSE(list.item(row)->icon().isNull()) << "no folder glyph on " << list.item(row)->text().toStdString();
        if (row > 0) {
            EXPECT_LE(list.depth(row), list.depth(row - 1) + 1);
        }
    }
    EXPECT_EQ(list.depth(0), 0);
    EXPECT_EQ(list.depth(level1), list.depth(level0) + 1);
    EXPECT_EQ(list.depth(child), list.depth(level1) + 1);
    EXPECT_EQ(list.depth(child + 1), list.depth(child));
    EXPECT_EQ(list.currentRow(), level1);
    EXPECT_EQ(list.highlightedPath().toStdString(), open.toStdString());
}

// One click highlights, whatever the style's habit; a double click or Enter opens. A subfolder
// made meanwhile shows without leaving the folder.
TEST(FolderList, OneClickHighlightsADoubleClickOrEnterOpensAndNewSubfoldersShow) {
    const QString open = nestedFolder(1, 2);
    FolderList list;
    list.resize(300, 400);
    list.show();
    ASSERT_TRUE(list.setPath(open));
    std::vector<QString> opened;
    QObject::connect(&list, &FolderList::pathChanged, [&](const QString& path) { opened.push_back(path); });
    const auto centreOf = [&](const QString& name) { return list.visualItemRect(list.item(rowOf(list, name))).center(); };

    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(QStringLiteral("child00")));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(list.highlightedPath(), open + QDir::separator() + QStringLiteral("child00"));

    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(QStringLiteral("child00")));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.back(), open + QDir::separator() + QStringLiteral("child00"));

    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(QStringLiteral("level0")));
    QTest::keyClick(&list, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened.back(), open);

    QDir().mkpath(QDir::fromNativeSeparators(open) + QStringLiteral("/arrived"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowOf(list, QStringLiteral("arrived")) >= 0; }, 5000));
    EXPECT_EQ(list.path(), open);
}

TEST(FolderList, KeepsTheOpenFolderInViewWithAsManyOfItsSubfoldersAsFit) {
    struct Case {
        int depth, children;
    };
    // Deep folders with few and with many subfolders: the list is five rows high.
    for (const Case c : {Case{12, 2}, Case{12, 20}, Case{1, 30}}) {
        const QString open = nestedFolder(c.depth, c.children);
        FolderList list;
        list.show();
        ASSERT_TRUE(list.setPath(open));
        list.resize(200, 5 * list.sizeHintForRow(0) + 2 * list.frameWidth());
        ASSERT_TRUE(list.setPath(open));
        const int current = list.currentRow();
        EXPECT_TRUE(rowInView(list, current)) << c.depth << "/" << c.children;
        // The rows below the open folder are its subfolders; the view shows as many as fit.
        const int rows = list.viewport()->height() / list.visualItemRect(list.item(current)).height();
        ASSERT_GE(rows, 4);
        const int fitting = std::min(c.children, rows - 1);
        for (int i = 1; i <= fitting; ++i)
            EXPECT_TRUE(rowInView(list, current + i))
                << "subfolder " << i << " of " << c.depth << "/" << c.children;
    }
}

TEST(FolderList, SelectsInTheListsOwnColours) {
    FolderList list;
    ui::ScreenFrame::paintControl(&list, Qt::black, ui::rgb(0xFFC080));
    list.resize(200, 100);
    ASSERT_TRUE(list.setPath(nestedFolder(1, 1)));
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        EXPECT_EQ(list.palette().color(group, QPalette::Highlight), ui::rgb(0xFFC080));
        EXPECT_EQ(list.palette().color(group, QPalette::HighlightedText), QColor(Qt::black));
    }
    // Drawn: the highlighted row lights up in the list's colour.
    const QImage picture = list.grab().toImage();
    const QRect row = list.visualItemRect(list.currentItem());
    EXPECT_EQ(picture.pixelColor(list.viewport()->mapTo(&list, QPoint(row.right() - 2, row.center().y()))),
              ui::rgb(0xFFC080));
}
