/*
 * Tests the game-folder file helpers: CheckFile's verdict on Windows-style paths,
 * ClearFileAttributes on plain files and on symbolic links, and CopyFolder's merge of the
 * subfolders matched by a "\*" source into a game folder. Each test builds its own temporary
 * folders and checks the result on disk. Tests that depend on read-only files refusing writes skip
 * on hosts where they do not.
 */
#include "helpers/FileChecks.h"

#include "helpers/Win32Helpers.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "support/FileAttributes.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace veltro;
using veltro::test::makeTempDir;
using veltro::test::readFile;
using veltro::test::writeFile;

namespace {

void makeReadOnly(const fs::path& path) {
    // Sets read-only as the file's whole attribute set.
    win32::setFileAttributes(path, win32::kFileAttributeReadOnly);
}

// The entries of a folder by the names they have, whatever case a lookup would accept.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    // Names are sorted so the comparison does not depend on directory order. They keep their
    // on-disk case, so a merge into "Scripts" stays "Scripts".
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool isWritable(const fs::path& path) {
    // Only the owner's write bit is checked.
    return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
}

} // namespace

TEST(FileChecks, CheckFileCountsOnlyFilesThatExist) {
    const fs::path game = makeTempDir("check");
    writeFile(game / "stbc.exe", "MZ");
    writeFile(game / "ReadOnly.txt", "x");
    makeReadOnly(game / "ReadOnly.txt");
    writeFile(game / "Hidden.txt", "x");
    win32::setFileAttributes(game / "Hidden.txt", win32::kFileAttributeHidden);
    fs::create_directories(game / "scripts");

    struct Case { std::string path; const char* result; };
    const std::string root = game.string();
    // The expected results are: a name in another case and a doubled separator still find the
    // file, while read-only and hidden files still count. A folder, the root itself and an empty
    // path are not files. Wildcards and characters that are invalid on Windows never match, and
    // neither does any path under a missing folder.
    const Case cases[] = {
        {root + "\\stbc.exe", "--> OK!"},
        {root + "\\STBC.exe", "--> OK!"},
        {root + "\\\\stbc.exe", "--> OK!"},
        {root + "\\ReadOnly.txt", "--> OK!"},
        {root + "\\Hidden.txt", "--> OK!"},
        {root + "\\scripts", "--> ERROR:  Missing File!!!"},
        {root, "--> ERROR:  Missing File!!!"},
        {"", "--> ERROR:  Missing File!!!"},
        {root + "\\*.exe", "--> ERROR:  Missing File!!!"},
        {root + "\\stbc.ex?", "--> ERROR:  Missing File!!!"},
        {root + "\\stbc<.exe", "--> ERROR:  Missing File!!!"},
        {root + "\\stbc.exe|", "--> ERROR:  Missing File!!!"},
        {root + "\\missing.exe", "--> ERROR:  Missing File!!!"},
        {root + "\\nofolder\\stbc.exe", "--> ERROR:  Missing File!!!"},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckFile(c.path), c.result) << c.path;
}

TEST(FileChecks, ClearFileAttributesLeavesAWritableNormalFile) {
    const fs::path dir = makeTempDir("clear");
    const fs::path file = dir / "Ships.TGL";
    writeFile(file, "old");
    win32::setFileAttributes(file, win32::kFileAttributeReadOnly | win32::kFileAttributeHidden |
                                       win32::kFileAttributeArchive);
    ASSERT_TRUE(win32::getFileAttributes(file) & win32::kFileAttributeReadOnly);
    writeFile(dir / "new.TGL", "new");
    // Whether this host refuses writes to read-only files decides whether the refusal can be
    // checked. When it cannot, the skip comes at the end so the rest of the test still runs.
    const bool readOnlyRefused = veltro::test::readOnlyFilesRefuseWriting();
    if (readOnlyRefused) {
        EXPECT_THROW(helper_CopyFile(file.string(), (dir / "new.TGL").string(), true), Error);
    }

    // The path uses a backslash and another case ("ships.tgl") and must still reach Ships.TGL.
    ClearFileAttributes(dir.string() + "\\ships.tgl");
    EXPECT_EQ(win32::getFileAttributes(file), veltro::test::asShown(win32::kFileAttributeNormal));
    EXPECT_TRUE(isWritable(file));
    // With the attributes cleared, copying onto the file now succeeds, and reading it back gives
    // "new".
    helper_CopyFile(file.string(), (dir / "new.TGL").string(), true);
    EXPECT_EQ(readFile(file), "new");

    // A missing file is left missing; it is not created.
    ClearFileAttributes((dir / "missing.TGL").string());
    EXPECT_FALSE(fs::exists(dir / "missing.TGL"));
    if (!readOnlyRefused) GTEST_SKIP() << veltro::test::kReadOnlyNotRefusedHere;
}

TEST(FileChecks, ClearFileAttributesNeverChangesWhatALinkPointsTo) {
    VELTRO_LINUX_ONLY("a symbolic link in the game folder (std::filesystem of the Windows build cannot make one, "
                      "and Wine 8's CreateSymbolicLink reports success without making one)");
    const fs::path dir = makeTempDir("clear");
    const fs::path outside = makeTempDir("outside") / "Ships.TGL";
    writeFile(outside, "theirs");
    const std::uint32_t kept = win32::kFileAttributeReadOnly | win32::kFileAttributeHidden;
    ASSERT_TRUE(win32::setFileAttributes(outside, kept));
    // The link sits in the game folder and points at a read-only, hidden file outside it.
    fs::create_symlink(outside, dir / "Ships.TGL");

    ClearFileAttributes(dir.string() + "\\Ships.TGL");
    // The target keeps its attributes and stays unwritable.
    EXPECT_EQ(win32::getFileAttributes(outside), kept);
    EXPECT_FALSE(isWritable(outside));
    // The link reads as a normal file of its own, and refuses attributes it cannot hold.
    EXPECT_EQ(win32::getFileAttributes(dir / "Ships.TGL"), win32::kFileAttributeNormal);
    EXPECT_FALSE(win32::setFileAttributes(dir / "Ships.TGL", win32::kFileAttributeReadOnly));
    EXPECT_EQ(win32::getFileAttributes(outside), kept);
}

TEST(FileChecks, CopyFolderCopiesEveryMatchingFolderAndMerges) {
    const fs::path program = makeTempDir("program");
    const fs::path game = makeTempDir("game");
    writeFile(program / "Foundation" / "readme.txt", "not copied");
    writeFile(program / "Foundation" / "scripts" / "Foundation.py", "framework");
    writeFile(program / "Foundation" / "scripts" / "Custom" / "Autoload" / "a.py", "a");
    writeFile(program / "Foundation" / "data" / "b.txt", "b");
    writeFile(game / "Scripts" / "Foundation.py", "old framework");
    writeFile(game / "Scripts" / "Custom" / "mine.py", "kept");

    // The "\Foundation\*" source copies subfolders only, so the loose readme.txt stays behind. The
    // existing "Scripts" takes in "scripts" without a second folder appearing; same-named files
    // are overwritten and the game's other files are kept.
    CopyFolder(program.string() + "\\Foundation\\*", game.string());

    EXPECT_FALSE(fs::exists(game / "readme.txt"));
    EXPECT_EQ(namesIn(game), (std::vector<std::string>{"Scripts", "data"})) << "merged into the existing Scripts";
    EXPECT_EQ(readFile(game / "Scripts" / "Foundation.py"), "framework");
    EXPECT_EQ(readFile(game / "Scripts" / "Custom" / "Autoload" / "a.py"), "a");
    EXPECT_EQ(readFile(game / "Scripts" / "Custom" / "mine.py"), "kept");
    EXPECT_EQ(readFile(game / "data" / "b.txt"), "b");
}

TEST(FileChecks, CopyFolderOfFilesOnlyOrWithoutDestinationCopiesNothing) {
    const fs::path program = makeTempDir("program");
    const fs::path game = makeTempDir("game");
    writeFile(program / "Foundation" / "one.py", "1");
    writeFile(program / "Foundation" / "two.py", "2");
    // A source with no subfolders copies nothing, and so does a missing source.
    CopyFolder(program.string() + "\\Foundation\\*", game.string());
    CopyFolder(program.string() + "\\Missing\\*", game.string());
    EXPECT_TRUE(fs::is_empty(game));

    writeFile(program / "Other" / "sub" / "x.py", "x");
    const fs::path before = fs::current_path();
    // The working folder is moved to the game folder, which shows that an empty destination does
    // not mean the working folder. It is restored at once so that later tests are not affected.
    fs::current_path(game);
    CopyFolder(program.string() + "\\Other\\*", "");
    fs::current_path(before);
    EXPECT_TRUE(fs::is_empty(game));
}

TEST(FileChecks, CopyFolderStopsAtAReadOnlyFile) {
    if (!veltro::test::readOnlyFilesRefuseWriting()) GTEST_SKIP() << veltro::test::kReadOnlyNotRefusedHere;
    const fs::path program = makeTempDir("program");
    const fs::path game = makeTempDir("game");
    for (const char* name : {"a.py", "b.py", "c.py"}) {
        writeFile(program / "Foundation" / "scripts" / name, std::string("new ") + name);
    }
    writeFile(program / "Foundation" / "scripts" / "sub" / "d.py", "new d.py");
    writeFile(program / "Foundation" / "zdata" / "e.txt", "new e.txt");
    writeFile(game / "scripts" / "b.py", "old b.py");
    makeReadOnly(game / "scripts" / "b.py");

    CopyFolder(program.string() + "\\Foundation\\*", game.string());

    // Files in scripts are expected to be handled in name order: a.py is copied, then b.py is
    // refused. After that, c.py, the subfolder sub and the later folder zdata are never reached.
    EXPECT_EQ(readFile(game / "scripts" / "a.py"), "new a.py");
    EXPECT_EQ(readFile(game / "scripts" / "b.py"), "old b.py");
    EXPECT_FALSE(fs::exists(game / "scripts" / "c.py"));
    EXPECT_FALSE(fs::exists(game / "scripts" / "sub"));
    EXPECT_FALSE(fs::exists(game / "zdata"));
}
