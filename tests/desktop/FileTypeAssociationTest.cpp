/*
 * Tests registering the package file type for one program on each side it is written to: the XDG
 * files (the shared-mime-info package, the desktop entry and mimeapps.list), the cache tools that
 * rebuild from them, and the registry keys read back through helper_RegReadString. Each test gets
 * fresh XDG folders and a RecordingRunner, which records the tool calls in place of real tools.
 * RegisterPackageFileType is the entry point, while withDefaultApplication, desktopExecArgument
 * and WriteFileTypeKeys are also tested alone. Several tests register twice and compare file
 * stamps, so unchanged content must be left alone and only changed parts and their caches redone.
 */
#include "helpers/DesktopFileType.h"
#include "helpers/FileTypeAssociation.h"
#include "helpers/Win32Helpers.h"
#include "platform/Registry.h"
#include "platform/Win32Error.h"

#include "DesktopTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

namespace fs = std::filesystem;
using namespace veltro;
using veltro::test::readFile;
using veltro::test::writeFile;

namespace {

using Calls = std::vector<std::vector<std::string>>;

// Identity of a file's current content: a replaced file gets a new inode.
struct Stamp {
    // Zero means stat failed, because stampOf then returns the default Stamp; this lets a test
    // tell a missing file from one it may compare.
    ino_t inode = 0;
    // Nanoseconds since the epoch: a rewrite in place moves this even when the inode stays the
    // same.
    std::int64_t modifiedNs = 0;
    // The defaulted comparison checks both fields, so a replaced file and a rewritten file both
    // count as changed.
    bool operator==(const Stamp&) const = default;
};

// Returns the all-zero Stamp for a path that cannot be stat'ed, so two missing files compare
// equal. For example, tv_sec 5 and tv_nsec 250 give modifiedNs 5000000250.
Stamp stampOf(const fs::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {};
    // tv_sec is widened to 64 bits before the multiply by 10^9, so the product fits even where
    // time_t is 32 bits.
    return {info.st_ino, static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// A one-line script that is not made executable. Its path is what ends up in the Exec line and in
// the registry open command.
fs::path fakeProgram(const fs::path& folder) {
    const fs::path program = folder / "veltro-installer";
    writeFile(program, "#!/bin/sh\n");
    return program;
}

// Reads under HKEY_CLASSES_ROOT. An empty value name reads the key's default value, written as @
// in the registry file.
std::string classesValue(const std::string& key, const std::string& value) {
    return helper_RegReadString(win32::kHkeyClassesRoot, key, value);
}

} // namespace

// The program folder's name holds a space, so the Exec line must quote the path, and the registry
// command quotes both the program and %1.
TEST(FileTypeAssociation, AStartWritesTypeEntryAndDefaultHandler) {
    test::FreshXdgFolders xdg;
    test::RecordingRunner runner;
    const fs::path program = fakeProgram(test::makeTempDir("Star Trek Mods"));

    RegisterPackageFileType(program, runner);

    EXPECT_EQ(readFile(xdg.data() / "mime" / "packages" / "veltro-installer.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
              "  <mime-type type=\"application/x-veltro-package\">\n"
              "    <comment>Veltro Package</comment>\n"
              "    <generic-icon name=\"package-x-generic\"/>\n"
              "    <glob pattern=\"*.Veltro\" case-sensitive=\"false\"/>\n"
              "  </mime-type>\n"
              "</mime-info>\n");
    EXPECT_EQ(readFile(xdg.data() / "applications" / "veltro-installer.desktop"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Version=1.0\n"
              "Name=Veltro Installer\n"
              "Exec=\"" + program.string() + "\" %f\n"
              "Terminal=false\n"
              "MimeType=application/x-veltro-package;\n"
              "Categories=Game;\n");
    EXPECT_EQ(readFile(xdg.config() / "mimeapps.list"),
              "[Default Applications]\napplication/x-veltro-package=veltro-installer.desktop;\n");
    // Calls compares vectors element by element, so both the order (mime database first) and each
    // tool's folder argument must match.
    EXPECT_EQ(runner.calls, (Calls{{"update-mime-database", (xdg.data() / "mime").string()},
                                   {"update-desktop-database", (xdg.data() / "applications").string()}}));
    // Both views agree: the registry's open command names the same program.
    EXPECT_EQ(classesValue("Veltro\\Shell\\Open\\Command", ""), "\"" + program.string() + "\" \"%1\"");
}

// The list starts with another program's entry, so the second pass must find our line within a
// section that is already populated.
TEST(FileTypeAssociation, AnUnchangedAssociationIsNotWrittenAgain) {
    test::FreshXdgFolders xdg;
    test::RecordingRunner runner;
    const fs::path program = fakeProgram(test::makeTempDir("program"));
    writeFile(xdg.config() / "mimeapps.list", "[Default Applications]\ntext/plain=editor.desktop;\n");
    RegisterPackageFileType(program, runner);

    const fs::path files[] = {xdg.data() / "mime" / "packages" / "veltro-installer.xml",
                              xdg.data() / "applications" / "veltro-installer.desktop",
                              xdg.config() / "mimeapps.list", win32::userRegistryFile()};
    std::map<fs::path, Stamp> before;
    // The stamps are taken after the first pass, so they describe the files that pass wrote.
    for (const auto& file : files) before[file] = stampOf(file);
    // Cleared so that only the second pass's tool calls are checked.
    runner.calls.clear();

    RegisterPackageFileType(program, runner);

    for (const auto& file : files) {
        // A zero inode would mean the file never existed, and the equality check below would then
        // pass trivially.
        EXPECT_NE(before[file].inode, 0u) << file;
        EXPECT_EQ(stampOf(file), before[file]) << file << " was written again";
    }
    EXPECT_TRUE(runner.calls.empty()) << "the desktop's caches were rebuilt for nothing";
}

// When the program moves, the desktop entry and the open command change but the MIME type does
// not. The type file must keep its stamp, and only the desktop database is rebuilt.
TEST(FileTypeAssociation, AMovedProgramIsWrittenAtItsNewPlace) {
    test::FreshXdgFolders xdg;
    test::RecordingRunner runner;
    RegisterPackageFileType(fakeProgram(test::makeTempDir("old")), runner);
    const Stamp typeBefore = stampOf(mimePackageFile());
    runner.calls.clear();

    const fs::path moved = fakeProgram(test::makeTempDir("new place"));
    RegisterPackageFileType(moved, runner);

    // Matching the leading newline and the quotes pins the whole Exec line. On failure the file's
    // content is printed.
    EXPECT_NE(readFile(desktopEntryFile()).find("\nExec=\"" + moved.string() + "\" %f\n"), std::string::npos)
        << readFile(desktopEntryFile());
    EXPECT_EQ(classesValue("Veltro\\Shell\\Open\\Command", ""), "\"" + moved.string() + "\" \"%1\"");
    EXPECT_EQ(stampOf(mimePackageFile()), typeBefore) << "the type itself did not change";
    EXPECT_EQ(runner.calls, (Calls{{"update-desktop-database", (xdg.data() / "applications").string()}}));
}

// Only the Default Applications section is edited. Our id goes in front of the existing handlers
// for the type, and the list, which had no trailing semicolon, gains one. The same key under Added
// Associations is left as it was.
TEST(FileTypeAssociation, OtherProgramsHandlersAndSectionsAreKept) {
    test::FreshXdgFolders xdg;
    test::RecordingRunner runner;
    const std::string before = "[Added Associations]\n"
                               "application/x-veltro-package=editor.desktop;\n"
                               "\n"
                               "[Default Applications]\n"
                               "text/plain=editor.desktop;\n"
                               "application/x-veltro-package=old-tool.desktop;editor.desktop\n"
                               "image/png=viewer.desktop;\n"
                               "\n"
                               "[Removed Associations]\n"
                               "text/html=browser.desktop;\n";
    writeFile(xdg.config() / "mimeapps.list", before);

    RegisterPackageFileType(fakeProgram(test::makeTempDir("program")), runner);

    EXPECT_EQ(readFile(xdg.config() / "mimeapps.list"),
              "[Added Associations]\n"
              "application/x-veltro-package=editor.desktop;\n"
              "\n"
              "[Default Applications]\n"
              "text/plain=editor.desktop;\n"
              "application/x-veltro-package=veltro-installer.desktop;old-tool.desktop;editor.desktop;\n"
              "image/png=viewer.desktop;\n"
              "\n"
              "[Removed Associations]\n"
              "text/html=browser.desktop;\n");
}

// withDefaultApplication works on the text alone, and each case fixes the exact output. A missing
// section is added at the end after a blank line, and an unterminated last line is ended first.
// Our line goes after the section's last entry. Our id moves to the front with no duplicate left
// behind. Untouched lines keep their spacing and CRLF endings, and the rewritten line keeps its
// own line end, even a missing one.
TEST(FileTypeAssociation, DefaultHandlerLineInAnyList) {
    const std::string ours = "application/x-veltro-package=veltro-installer.desktop;";
    struct Case {
        const char* what;
        std::string before, after;
    };
    const Case cases[] = {
        {"no list yet", "", "[Default Applications]\n" + ours + "\n"},
        {"only other sections", "[Added Associations]\na/b=x.desktop;\n",
         "[Added Associations]\na/b=x.desktop;\n\n[Default Applications]\n" + ours + "\n"},
        {"last line unterminated", "[Added Associations]\na/b=x.desktop;",
         "[Added Associations]\na/b=x.desktop;\n\n[Default Applications]\n" + ours + "\n"},
        {"added after the section's last entry, before its trailing blank and the next section",
         "# mine\n[Default Applications]\na/b=x.desktop;\n\n[Added Associations]\nc/d=y.desktop;\n",
         "# mine\n[Default Applications]\na/b=x.desktop;\n" + ours + "\n\n[Added Associations]\nc/d=y.desktop;\n"},
        {"empty section", "[Default Applications]\n", "[Default Applications]\n" + ours + "\n"},
        {"already first", "[Default Applications]\n" + ours + "\n", "[Default Applications]\n" + ours + "\n"},
        {"ours listed later moves first, others stay behind it",
         "[Default Applications]\napplication/x-veltro-package=a.desktop;veltro-installer.desktop;b.desktop;\n",
         "[Default Applications]\n" + ours + "a.desktop;b.desktop;\n"},
        {"line endings and spacing of other lines kept",
         "[Default Applications]\r\na/b = x.desktop\r\napplication/x-veltro-package = a.desktop;\r\n",
         "[Default Applications]\r\na/b = x.desktop\r\napplication/x-veltro-package=veltro-installer.desktop;"
         "a.desktop;\r\n"},
        {"a changed line keeps a missing final newline",
         "[Default Applications]\napplication/x-veltro-package=a.desktop;",
         "[Default Applications]\n" + ours + "a.desktop;"},
        {"same key in another section is not ours to change",
         "[Removed Associations]\napplication/x-veltro-package=veltro-installer.desktop;\n",
         "[Removed Associations]\napplication/x-veltro-package=veltro-installer.desktop;\n\n"
         "[Default Applications]\n" + ours + "\n"},
    };
    // c.what names the failing case in the message.
    for (const auto& c : cases) {
        EXPECT_EQ(withDefaultApplication(c.before, kPackageMimeType, kDesktopEntryId), c.after) << c.what;
    }
}

// A path is quoted only when a character needs it. Escaping then happens in two layers. For
// example, a " in the path becomes \" inside the quotes, and string escaping doubles that
// backslash into \\". A % becomes %% even outside quotes, and a newline becomes \n. A space,
// apostrophe, parenthesis, tilde or semicolon forces quoting.
TEST(FileTypeAssociation, ExecArgumentsFollowTheDesktopEntryQuoting) {
    struct Case {
        std::string path, exec;
    };
    const Case cases[] = {
        {"/opt/veltro/veltro-installer", "/opt/veltro/veltro-installer"},
        {"/home/kirk/Star Trek/veltro-installer", "\"/home/kirk/Star Trek/veltro-installer\""},
        // Inside quotes " ` $ \ take a backslash; then a string value doubles every backslash.
        {"/g/a\"b`c$d\\e", "\"/g/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e\""},
        {"/g/100%/x", "/g/100%%/x"},
        {"/g/it's (new)/x", "\"/g/it's (new)/x\""},
        {"/g/line\nbreak", "\"/g/line\\nbreak\""},
        {"/g/tilde~;x", "\"/g/tilde~;x\""},
    };
    for (const auto& c : cases) EXPECT_EQ(desktopExecArgument(c.path), c.exec) << c.path;
}

// A list that cannot be written is left as it is, and registration goes on to write the other
// files. A symlinked list keeps its link, and the new line is added in the file it points to.
TEST(FileTypeAssociation, AReadOnlyOrLinkedListIsRespected) {
    {
        test::FreshXdgFolders xdg;
        test::RecordingRunner runner;
        const fs::path list = xdg.config() / "mimeapps.list";
        writeFile(list, "[Default Applications]\ntext/plain=editor.desktop;\n");
        // Replace leaves no write bit for anyone.
        fs::permissions(list, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                        fs::perm_options::replace);

        RegisterPackageFileType(fakeProgram(test::makeTempDir("program")), runner);

        EXPECT_EQ(readFile(list), "[Default Applications]\ntext/plain=editor.desktop;\n");
        EXPECT_TRUE(fs::exists(desktopEntryFile())) << "the other files are still written";
        EXPECT_TRUE(fs::exists(mimePackageFile()));
    }
    {
        test::FreshXdgFolders xdg;
        test::RecordingRunner runner;
        const fs::path dotfiles = test::makeTempDir("dotfiles") / "mimeapps.list";
        writeFile(dotfiles, "[Default Applications]\ntext/plain=editor.desktop;\n");
        fs::create_symlink(dotfiles, xdg.config() / "mimeapps.list");

        RegisterPackageFileType(fakeProgram(test::makeTempDir("program")), runner);

        // Writing a new file and renaming it over the list would have turned the link into a
        // regular file.
        EXPECT_TRUE(fs::is_symlink(xdg.config() / "mimeapps.list"));
        EXPECT_EQ(readFile(dotfiles), "[Default Applications]\ntext/plain=editor.desktop;\n"
                                      "application/x-veltro-package=veltro-installer.desktop;\n");
    }
}

// The registry file already holds old values under both the extension key and the class key, plus
// extra values and subkeys. WriteFileTypeKeys must overwrite only its own four values.
TEST(FileTypeAssociation, RegistryKeysReplaceEarlierValuesAndKeepTheRest) {
    test::FreshXdgFolders xdg;
    writeFile(win32::userRegistryFile(),
              "WINE REGISTRY Version 2\n"
              "\n[Software\\\\Classes\\\\.Veltro]\n@=\"OldClass\"\n\"Content Type\"=\"text/old\"\n"
              "\"PerceivedType\"=\"text\"\n"
              "\n[Software\\\\Classes\\\\.Veltro\\\\ShellNew]\n\"NullFile\"=\"\"\n"
              "\n[Software\\\\Classes\\\\Veltro]\n@=\"Old description\"\n\"FriendlyTypeName\"=\"Mine\"\n"
              "\n[Software\\\\Classes\\\\Veltro\\\\DefaultIcon]\n@=\"C:\\\\icon.ico\"\n"
              "\n[Software\\\\Classes\\\\Veltro\\\\Shell\\\\Edit\\\\Command]\n@=\"notepad \\\"%1\\\"\"\n"
              "\n[Software\\\\Classes\\\\Veltro\\\\Shell\\\\Open\\\\Command]\n@=\"\\\"C:\\\\Old\\\\Veltro Installer.exe\\\"\"\n");

    // The Windows program path contains spaces, so the open command quotes it and follows it with
    // "%1".
    WriteFileTypeKeys(packageFileTypeRecord("C:\\Program Files\\Veltro\\Veltro Installer.exe"));

    struct Case {
        std::string key, value, text;
    };
    const Case cases[] = {
        // The four values the association is made of...
        {".Veltro", "", "Veltro"},
        {".Veltro", "Content Type", "Veltro File"},
        {"Veltro", "", "Veltro Package"},
        {"Veltro\\Shell\\Open\\Command", "", "\"C:\\Program Files\\Veltro\\Veltro Installer.exe\" \"%1\""},
        // ...and everything else that was there.
        {".Veltro", "PerceivedType", "text"},
        {".Veltro\\ShellNew", "NullFile", ""},
        {"Veltro", "FriendlyTypeName", "Mine"},
        {"Veltro\\DefaultIcon", "", "C:\\icon.ico"},
        {"Veltro\\Shell\\Edit\\Command", "", "notepad \"%1\""},
    };
    for (const auto& c : cases) EXPECT_EQ(classesValue(c.key, c.value), c.text) << c.key << " " << c.value;
    // HKEY_CLASSES_ROOT is the user's own Software\Classes.
    EXPECT_EQ(helper_RegReadString(win32::kHkeyCurrentUser, "Software\\Classes\\.Veltro", ""), "Veltro");
}

// No registry file exists yet. With ContentType cleared, the Content Type value must be absent
// rather than written empty.
TEST(FileTypeAssociation, RegistryKeysOnAFreshSystemAndWithoutContentType) {
    test::FreshXdgFolders xdg;
    FileTypeRecord record = packageFileTypeRecord("/opt/veltro/veltro-installer");
    record.ContentType.clear();

    WriteFileTypeKeys(record);

    EXPECT_EQ(classesValue(".Veltro", ""), "Veltro");
    EXPECT_EQ(classesValue("Veltro", ""), "Veltro Package");
    EXPECT_EQ(classesValue("Veltro\\Shell\\Open\\Command", ""), "\"/opt/veltro/veltro-installer\" \"%1\"");
    win32::RegistryKey key = 0;
    ASSERT_EQ(win32::regOpenKey(win32::kHkeyClassesRoot, ".Veltro", key), win32::kErrorSuccess);
    std::uint32_t size = 0;
    // Querying with no buffer only asks whether the value exists; a missing value reports
    // kErrorFileNotFound.
    EXPECT_EQ(win32::regQueryValueEx(key, "Content Type", nullptr, nullptr, &size), win32::kErrorFileNotFound);
    // The key was opened above and is closed here, whatever the query returned.
    win32::regCloseKey(key);
    // WriteFileTypeKeys is called alone here, so no applications folder may appear.
    EXPECT_FALSE(fs::exists(xdg.data() / "applications")) << "writing the keys alone touches no desktop file";
}

// Files stand where the folders should be, so creating those folders fails. Neither call may
// throw, even the one with an empty program path. mimeapps.list is still written, and it holds our
// line once, so each part fails on its own and a repeat adds no duplicate.
TEST(FileTypeAssociation, FailuresAreSilent) {
    test::FreshXdgFolders xdg;
    test::RecordingRunner runner;
    // Neither the registry file's folder nor the data folder can be created: files stand there.
    writeFile(xdg.config() / "veltro-installer", "not a folder");
    writeFile(xdg.data() / "mime", "not a folder");
    writeFile(xdg.data() / "applications", "not a folder");

    EXPECT_NO_THROW(RegisterPackageFileType(fakeProgram(test::makeTempDir("program")), runner));
    EXPECT_NO_THROW(RegisterPackageFileType(fs::path(), runner));
    EXPECT_EQ(readFile(xdg.config() / "mimeapps.list"),
              "[Default Applications]\napplication/x-veltro-package=veltro-installer.desktop;\n");
}
