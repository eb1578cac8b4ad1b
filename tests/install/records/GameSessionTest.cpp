/*
 * Drives installs and uninstalls end to end in temporary game and program folders. Installs go
 * through PackageInstaller, with a RecordingHost replaying scripted overwrite answers. Uninstall,
 * status, recovery and forget go through a GameSession opened on the same folders. Both folders
 * are compared as snapshots, so a test can prove the game returns byte for byte to where it
 * started. Crashes are simulated by forking a child that calls _exit at a chosen message or write;
 * a fresh session then shows what recovery did. Damaged and tampered records are made by editing
 * files under Veltro/installed directly.
 */
#include "install/records/GameSession.h"

#include "install/InstallerTestSupport.h"
#include "install/apply/PackageInstaller.h"
#include "install/records/RecordedInstall.h"
#include "platform/ContentHash.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "support/GameTree.h"
#include "support/TestEnvironment.h"
#include "support/TglTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <random>
#include <set>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace veltro::install;
using testing::HasSubstr;
using veltro::test::makePackage;
using veltro::test::makeTempDir;
using veltro::test::readFile;
using veltro::test::RecordingHost;
using veltro::test::shipTableBytes;
using veltro::test::writeFile;
using veltro::test::writeTglTable;
using veltro::test::GameTree;
using veltro::test::snapshotTree;
using veltro::test::treeDifference;

namespace {

// Every file (path -> bytes) and folder (path + "/") below a folder.
using Snapshot = std::map<std::string, std::string>;

// Paths are relative to root with '/' separators. Folders get a key ending in "/" with no bytes,
// so an empty folder left behind shows up as a difference.
Snapshot snapshot(const fs::path& root) {
    Snapshot all;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), root).generic_string();
        if (it->is_directory()) {
            all[relative + "/"] = "";
        } else {
            all[relative] = readFile(it->path());
        }
    }
    return all;
}

// Hidden files a crash may leave: temporary files beside targets and tables, lock files.
std::vector<std::string> strayFiles(const Snapshot& files) {
    std::vector<std::string> stray;
    for (const auto& [path, bytes] : files) {
        // The search starts at size-2 to step over the "/" ending a folder key: "a/.t/" gives
        // ".t/". For a top-level entry, find_last_of returns npos, and npos+1 wraps to 0, so the
        // whole path is the name.
        const std::string name = path.substr(path.find_last_of('/', path.size() - 2) + 1);
        if (name.starts_with(".")) stray.push_back(path);
    }
    return stray;
}

// Every test gets a fresh temporary root holding game, program and packages folders. The host is
// shared by all install calls, and tests set its answers before each one.
class GameSessionTest : public testing::Test {
protected:
    fs::path root = makeTempDir("session");
    fs::path game = root / "game";
    fs::path program = root / "program";
    fs::path packages = root / "packages";
    RecordingHost host;

    // Seeds the game with stbc.exe, two files, the ship and quick-battle tables, and an earlier
    // Alpha.TGL in ShipTGLs, so installs have originals to put aside. Looping tests call
    // remove_all(root) and SetUp again to start fresh.
    void SetUp() override {
        writeFile(game / "stbc.exe", "");
        writeFile(game / "scripts" / "a.py", "original a");
        writeFile(game / "data" / "d.txt", "original d");
        writeTglTable(game / "data" / "TGL" / "Ships.TGL",
                      {{"Akira", "Akira class", "a.wav"}, {"Alpha", "Original Alpha", "alpha.wav"}, {"Alpha Description", "Old", "ad.wav"}});
        writeTglTable(game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL", {{"Akira", "QB Akira", "qa.wav"}});
        writeFile(program / "ShipTGLs" / "Alpha.TGL", "an earlier table of Alpha");
        fs::create_directories(packages);
    }

    // Program entries are prefixed "program/" so they cannot collide with game paths in one map.
    Snapshot state() const {
        Snapshot all = snapshot(game);
        for (const auto& [path, bytes] : snapshot(program)) all["program/" + path] = bytes;
        return all;
    }

    // Writes the package into the packages folder, then installs that one package, marked as
    // selected, with the default read chunk size and the given ship batch.
    InstallSummary install(const std::string& name, const std::string& text, ShipBatch batch = ShipBatch::PerPackage) {
        writeFile(packages / name, text);
        PackageInstaller installer({game.string(), program.string(), kDefaultReadChunkSize, batch}, host);
        return installer.InstallSelectedPackages({{packages.string(), name, true}});
    }

    // Each uninstall opens its own session and closes it on return, as a separate program run
    // would.
    UninstallOutcome uninstall(const std::string& name, bool force = false) {
        GameSession session({game.string(), program.string()});
        return session.uninstall(name, force);
    }

    // Runs `work` in a child process that dies where `work` calls _exit; returns when it is gone.
    template <typename Work>
    void inDyingChild(Work work) {
#ifdef _WIN32
        (void)work;
#else
        // The child runs work and leaves with _exit. That skips destructors and gtest teardown, as
        // a killed process would. The parent waits for the child and does not check its status.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            work();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
#endif
    }
};

// A host that dies (as a killed process would) when the installer says or asks something that
// holds `moment`.
class DyingHost : public RecordingHost {
public:
    // Exit code 9 stands for a kill. The match is by substring, so one moment can stop on a
    // message or a question.
    explicit DyingHost(std::string moment) : moment_(std::move(moment)) {}
    void say(const std::string& message, MessageKind kind) override {
        if (message.find(moment_) != std::string::npos) _exit(9);
        RecordingHost::say(message, kind);
    }
    // Other questions are answered Yes directly; the recorded answers are never consumed.
    Answer ask(const std::string& question, MessageKind) override {
        if (question.find(moment_) != std::string::npos) _exit(9);
        return Answer::Yes;
    }

private:
    std::string moment_;
};

} // namespace

// Packages that share files and ships are installed, reinstalled in other versions and taken out
// in random orders, with random overwrite answers; the user changes installed files in between
// in some runs. Without user changes the game, ShipTGLs and both tables end byte-identical to
// where they started; with them, every user change survives (in its place or put aside) and is
// reported, and everything else is as it was.
TEST_F(GameSessionTest, AnyOrderOfInstallsAndUninstallsEndsWhereItStarted) {
    // Nested new folders are included so that removing them is tested. Alpha has an earlier table
    // in ShipTGLs and Beta has none.
    const std::vector<std::string> targets = {"\\scripts\\a.py", "\\scripts\\Custom\\b.py", "\\scripts\\Custom\\Ships\\c.py",
                                              "\\data\\d.txt", "\\New\\Deep\\e.txt"};
    const std::vector<std::string> ships = {"Alpha", "Beta"};
    const std::vector<std::string> names = {"One", "Two", "Three", "Four"};

    // There are 24 seeds; even seeds add user edits between steps.
    for (unsigned seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        fs::remove_all(root);
        SetUp();
        const Snapshot start = state();
        std::mt19937 random(seed);
        const bool userChanges = seed % 2 == 0;
        // n is never 0 here: every vector is non-empty, and installed is picked from only when it
        // is non-empty.
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };

        // A version of a package: a random part of the shared files and ships, in random order.
        auto packageText = [&](const std::string& name, int version) {
            std::vector<std::pair<std::string, std::string>> files;
            for (const std::string& target : targets) {
                // Each file is taken with even odds. Its content names the package, version and
                // target, so every version's bytes differ.
                if (pick(2)) files.emplace_back(target, name + " v" + std::to_string(version) + " " + target);
            }
            for (const std::string& ship : ships) {
                // Each ship's table is taken with one chance in three.
                if (pick(3) == 0) files.emplace_back("\\ShipTGLs\\" + ship + ".TGL", shipTableBytes(ship, name + std::to_string(version)));
            }
            // Ensures every version installs at least one file.
            if (files.empty()) files.emplace_back(targets[pick(targets.size())], name + " only");
            std::shuffle(files.begin(), files.end(), random);
            return makePackage(files);
        };

        std::set<std::string> installed;
        std::vector<std::string> userContents;
        std::set<std::string> userTargets;
        std::vector<std::string> reported;
        auto note = [&](const UninstallOutcome& outcome) {
            EXPECT_TRUE(outcome.failures.empty()) << testing::PrintToString(outcome.failures);
            for (const KeptChange& kept : outcome.keptChanged) reported.push_back(kept.what);
        };
        for (int step = 0; step < 12; ++step) {
            // 0 and 1 install, so installs are twice as likely; 2 uninstalls; 3 is a user edit and
            // occurs only on even seeds. With nothing installed, every step installs.
            const std::size_t what = pick(userChanges ? 4 : 3);
            if (what <= 1 || installed.empty()) {
                const std::string& name = names[pick(names.size())];
                host = RecordingHost();
                // There are 12 scripted answers: Yes with odds of two in three, otherwise All or
                // No evenly. The second pick happens only when the first gives 0.
                for (int i = 0; i < 12; ++i) host.answers.push_back(pick(3) ? "Yes" : pick(2) ? "All" : "No");
                // The step number serves as the version, so reinstalling a name brings different
                // bytes.
                install(name + ".Veltro", packageText(name, step));
                installed.insert(name);
                // A reinstall undoes the earlier version and reports what the user changed of it.
                for (const std::string& said : host.said) {
                    const std::size_t end = said.find(" was changed after Veltro");
                    // substr(9) drops "Warning: " and keeps the full game path of the changed
                    // file.
                    if (said.starts_with("Warning: ") && end != std::string::npos) reported.push_back(said.substr(9, end - 9));
                }
            } else if (what == 2) {
                auto it = installed.begin();
                std::advance(it, pick(installed.size()));
                note(uninstall(*it));
                installed.erase(it);
            } else {
                // The user edits a file some package put there.
                std::string native = targets[pick(targets.size())].substr(1);
                std::replace(native.begin(), native.end(), '\\', '/');
                // Only files that a package wrote, or that the user already edited, are edited:
                // targets that are absent or still hold their starting bytes are skipped.
                if (!fs::exists(game / native) || (start.count(native) && readFile(game / native) == start.at(native))) continue;
                // Editing one's own edit again gives up the first.
                const std::string previous = readFile(game / native);
                // The earlier user edit is overwritten, so it can no longer be expected to
                // survive.
                userContents.erase(std::remove(userContents.begin(), userContents.end(), previous), userContents.end());
                const std::string content = "user edit " + std::to_string(step);
                writeFile(game / native, content);
                userContents.push_back(content);
                userTargets.insert(native);
            }
        }
        std::vector<std::string> rest(installed.begin(), installed.end());
        std::shuffle(rest.begin(), rest.end(), random);
        // Whatever is still installed is taken out in random order.
        for (const std::string& name : rest) note(uninstall(name));

        const Snapshot end = state();
        if (!userChanges) {
            // Without user edits, the end must equal the start exactly. That includes the absence
            // of any Veltro folder.
            EXPECT_EQ(end, start);
            EXPECT_TRUE(reported.empty()) << testing::PrintToString(reported);
            continue;
        }
        // Nothing of the user's is lost, every change of the user's was reported, and whatever
        // differs from the start is what the user changed (or the originals put aside for them).
        for (const std::string& content : userContents) {
            bool found = false;
            // A user edit may survive in its place or among the originals put aside, so any file
            // holding it counts.
            for (const auto& [path, bytes] : end) found = found || bytes == content;
            EXPECT_TRUE(found) << content;
        }
        std::set<std::string> reportedTargets;
        for (std::string what : reported) {
            // Strips the game folder and its separator, then uses '/', so reported paths match
            // snapshot keys.
            what.erase(0, game.string().size() + 1);
            std::replace(what.begin(), what.end(), '\\', '/');
            reportedTargets.insert(what);
        }
        for (const std::string& target : userTargets) EXPECT_TRUE(reportedTargets.count(target)) << target << " never reported";
        std::set<std::string> differing;
        for (const auto& [path, bytes] : start) {
            if (!end.count(path) || end.at(path) != bytes) differing.insert(path);
        }
        for (const auto& [path, bytes] : end) {
            // New entries count as differences, except folders and files under Veltro/ where
            // put-aside originals go.
            if (!start.count(path) && !path.starts_with("Veltro/") && !path.ends_with("/")) differing.insert(path);
        }
        for (const std::string& path : differing) EXPECT_TRUE(userTargets.count(path)) << path << " differs from the start";
        // Dot files would be temporaries or locks left by the installer.
        EXPECT_TRUE(strayFiles(end).empty()) << testing::PrintToString(strayFiles(end));
    }
}

// The first version adds New/n.py and the second does not, so the reinstall must remove it and its
// folder.
TEST_F(GameSessionTest, ReinstallReplacesThePackageAndItsUninstallRestoresWhatStoodBeforeTheFirst) {
    const Snapshot start = state();
    host.answers = {"All"};
    install("Mod.Veltro", makePackage({{"\\scripts\\a.py", "v1 a"}, {"\\scripts\\New\\n.py", "v1 n"},
                                       {"\\ShipTGLs\\Alpha.TGL", shipTableBytes("Alpha", "v1")}}));
    host.answers = {"All"};
    install("Mod.Veltro", makePackage({{"\\scripts\\a.py", "v2 a"}, {"\\ShipTGLs\\Alpha.TGL", shipTableBytes("Alpha", "v2")}}));

    // The second version stands alone: the first one's n.py went with it.
    EXPECT_EQ(readFile(game / "scripts" / "a.py"), "v2 a\r\n");
    EXPECT_FALSE(fs::exists(game / "scripts" / "New"));
    {
        GameSession session({game.string(), program.string()});
        ASSERT_EQ(session.installed().size(), 1u);
        for (const ChangeStatus& status : session.statusOf("mod")) EXPECT_EQ(status.state, ChangeState::AsInstalled);
    }
    const UninstallOutcome outcome = uninstall("Mod");
    EXPECT_TRUE(outcome.removed);
    // One uninstall after two installs restores a.py, ShipTGLs/Alpha.TGL and the tables as they
    // were before the first install.
    EXPECT_EQ(state(), start);
}

TEST_F(GameSessionTest, AFileTheUserChangedIsKeptAndReportedUnlessForced) {
    const Snapshot start = state();
    host.answers = {"Yes"};
    install("Mod.Veltro", makePackage({{"\\scripts\\a.py", "mod a"}, {"\\scripts\\b.py", "mod b"}}));
    writeFile(game / "scripts" / "a.py", "the user's a");
    writeFile(game / "scripts" / "b.py", "the user's b");
    {
        GameSession session({game.string(), program.string()});
        const auto states = session.statusOf("Mod");
        ASSERT_EQ(states.size(), 2u);
        EXPECT_EQ(states[0].state, ChangeState::ChangedSince);
    }

    UninstallOutcome outcome = uninstall("Mod");
    // Kept changes come b.py first, then a.py. keptBefore is empty for a file that had no
    // original; otherwise it is the path of the original put aside.
    ASSERT_EQ(outcome.keptChanged.size(), 2u);
    // b.py was new: nothing stood before it. a.py's original is put aside where the user can find it.
    EXPECT_EQ(outcome.keptChanged[0].what, (game / "scripts" / "b.py").string());
    EXPECT_EQ(outcome.keptChanged[0].keptBefore, "");
    EXPECT_EQ(outcome.keptChanged[1].what, (game / "scripts" / "a.py").string());
    EXPECT_EQ(readFile(outcome.keptChanged[1].keptBefore), "original a");
    EXPECT_EQ(readFile(game / "scripts" / "a.py"), "the user's a");
    EXPECT_THAT(keptChangeMessage("Mod", outcome.keptChanged[1]),
                HasSubstr("a.py was changed after Veltro \"Mod\" was installed and is kept as it is."));

    // With force, what the package changed goes back even over the user's edit.
    host.answers = {"All"};
    // This install puts "the user's a" aside as the original. The forced uninstall then restores
    // it over "edited again".
    install("Mod.Veltro", makePackage({{"\\scripts\\a.py", "mod a"}}));
    writeFile(game / "scripts" / "a.py", "edited again");
    outcome = uninstall("Mod", true);
    EXPECT_TRUE(outcome.keptChanged.empty());
    EXPECT_EQ(readFile(game / "scripts" / "a.py"), "the user's a");
    EXPECT_NE(state(), start);  // the user's files stay the user's
}

// A kill at any moment leaves, after the next session opens, the whole package in or the game as
// it was, and no temporary file.
TEST_F(GameSessionTest, ACrashIsRolledBackOrLeavesThePackageWhole) {
    // Each moment is a substring of something the installer says or asks. Seeding b.py and c.py
    // makes the overwrite questions for them appear.
    VELTRO_LINUX_ONLY("a process killed midway is a forked child here");
    struct Case {
        const char* moment;  // where the install dies
        bool installed;      // what the next session finds
    };
    const Case cases[] = {
        {"b.py already exists", false},        // after the first files, before the rest
        {"c.py already exists", false},        // after the ship table, before the tables
        {"has been installed", true},          // after the record was finished
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moment);
        fs::remove_all(root);
        SetUp();
        writeFile(game / "scripts" / "b.py", "original b");
        writeFile(game / "scripts" / "c.py", "original c");
        const Snapshot start = state();
        const std::string text = makePackage({{"\\scripts\\a.py", "mod a"}, {"\\New\\x.py", "mod x"},
                                              {"\\scripts\\b.py", "mod b"}, {"\\ShipTGLs\\Beta.TGL", shipTableBytes("Beta", "v1")},
                                              {"\\scripts\\c.py", "mod c"}});
        writeFile(packages / "Mod.Veltro", text);
        // The child dies inside the install; the parent goes on once it is gone.
        inDyingChild([&] {
            DyingHost dying(c.moment);
            PackageInstaller installer({game.string(), program.string()}, dying);
            installer.InstallSelectedPackages({{packages.string(), "Mod.Veltro", true}});
        });

        {
            GameSession session({game.string(), program.string()});
            // Once the record is finished, the next session recovers nothing and the whole package
            // stays.
            if (c.installed) {
                EXPECT_TRUE(session.recovered().empty());
                ASSERT_NE(session.find("Mod"), nullptr);
                EXPECT_EQ(readFile(game / "scripts" / "c.py"), "mod c\r\n");
            } else {
                ASSERT_EQ(session.recovered().size(), 1u);
                EXPECT_EQ(recoveryMessage(session.recovered()[0]),
                          "The install of Veltro \"Mod\" was cut short; everything it had changed in your Game has been "
                          "put back as it was.");
                EXPECT_TRUE(session.installed().empty());
            }
        }
        const Snapshot now = state();
        if (!c.installed) {
            // A rolled-back install must leave both folders exactly as they started.
            EXPECT_EQ(now, start);
        }
        EXPECT_TRUE(strayFiles(now).empty()) << testing::PrintToString(strayFiles(now));
    }
}

// A file the game did not have is written under its own name; one a kill cuts short is shorter
// than planned, and the next session takes it away with the folder made for it, whether the plan
// knew the file's hash (a package) or only its size (an archive's entry).
TEST_F(GameSessionTest, ANewFileAKillCutShortIsTakenAwayByTheNextSession) {
    VELTRO_LINUX_ONLY("a process killed midway is a forked child here");
    // Two 4096-byte blocks; the child writes one and dies, so the file is half its planned size.
    const std::string block(4096, 'x');
    const std::string whole = block + block;
    const struct Case {
        const char* name;
        veltro::FileFingerprint planned;
    } cases[] = {
        {"hash known", {whole.size(), veltro::contentHash(whole)}},
        {"size alone", {whole.size(), std::string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        SetUp();
        const Snapshot start = state();
        inDyingChild([&] {
            GameSession session({game.string(), program.string()});
            // The calls come in this order: planFolders, then planWrite, which returns the
            // change's index, then start, then writeFrom, which pulls chunks from the callback.
            RecordedInstall install(session, "Cut", RecordKind::Package);
            install.planFolders("\\New\\x.bin");
            const std::size_t change = install.planWrite(FileRoot::Game, "\\New\\x.bin", c.planned);
            install.start();
            int given = 0;
            install.writeFrom(change, [&]() -> std::string_view {
                // The first call returns a block. The second exits, so at most 4096 bytes reach
                // the file.
                if (given++ == 1) _exit(9);  // killed with half the file written
                return block;
            });
        });
        // The cut file stands under its own name, shorter than planned. That is how the next
        // session can tell it was cut short.
        ASSERT_TRUE(fs::exists(game / "New" / "x.bin"));
        EXPECT_LT(fs::file_size(game / "New" / "x.bin"), whole.size());

        {
            GameSession session({game.string(), program.string()});
            ASSERT_EQ(session.recovered().size(), 1u);
            EXPECT_EQ(session.recovered()[0].name, "Cut");
        }
        const Snapshot now = state();
        EXPECT_EQ(now, start);
        EXPECT_TRUE(strayFiles(now).empty()) << testing::PrintToString(strayFiles(now));
    }
}

#ifdef _WIN32
TEST_F(GameSessionTest, ASecondProgramWaitsForTheLockAndSaysSoOnce) {
    VELTRO_LINUX_ONLY("the second program is a forked child here");
}
#else
TEST_F(GameSessionTest, ASecondProgramWaitsForTheLockAndSaysSoOnce) {
    // go holds the child back until the parent owns the session. told carries the child's notice
    // that it is waiting.
    int go[2], told[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(told), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char byte;
        if (read(go[0], &byte, 1) != 1) _exit(3);
        int waits = 0;
        {
            // The callback runs while the session waits for the lock. The child exits 0 only if it
            // ran exactly once; 3, 4 and 5 mark the other failures.
            GameSession session({game.string(), program.string()}, [&] {
                ++waits;
                if (write(told[1], "w", 1) != 1) _exit(4);
            });
        }
        _exit(waits == 1 ? 0 : 5);
    }
    auto holder = std::make_unique<GameSession>(GameFolders{game.string(), program.string()});
    ASSERT_EQ(write(go[1], "g", 1), 1);
    char byte = 0;
    // Blocks until the child reports waiting. Releasing the holder then frees the lock, and the
    // child's session can open.
    ASSERT_EQ(read(told[0], &byte, 1), 1);  // the other program is waiting now
    holder.reset();
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The message is checked on its own, with a Windows-style game path.
    EXPECT_EQ(waitingMessage("C:\\Games\\BC"), "Waiting for another install into C:\\Games\\BC to finish...");
    // The last session leaves no trace in a game without installs.
    EXPECT_FALSE(fs::exists(game / "Veltro"));
}
#endif

TEST_F(GameSessionTest, AMissingGameFolderIsRefusedByName) {
    try {
        // Opening must throw and must not create the folder.
        GameSession session({(root / "nowhere").string(), program.string()});
        FAIL() << "opened a session on a missing folder";
    } catch (const veltro::Error& e) {
        EXPECT_EQ(e.description(), "The game folder " + (root / "nowhere").string() + " does not exist.");
    }
    EXPECT_FALSE(fs::exists(root / "nowhere"));
}

// A record that cannot be read is set aside under its own name and a plain cause; the others
// go on, and nothing that record may need is thrown away.
TEST_F(GameSessionTest, AnUnreadableRecordIsSetAsideAndItsBackupsStay) {
    // Other stays intact, so the test can show that the other records go on while Mod's is
    // damaged.
    host.answers = {"Yes"};
    install("Mod.Veltro", makePackage({{"\\scripts\\a.py", "mod a"}}));
    install("Other.Veltro", makePackage({{"\\scripts\\o.py", "other"}}));
    const fs::path record = game / "Veltro" / "installed" / "Mod.json";
    const std::string good = readFile(record);
    const struct {
        const char* name;
        std::string text;
        const char* cause;
    } cases[] = {
        {"empty", "", "it is empty"},
        {"cut short", good.substr(0, good.size() / 2), "it is cut short or is not JSON"},
        {"not JSON", "\x1b[2J not json", "it is cut short or is not JSON"},
        {"not a record", "[1, 2]", "it does not have the shape of an install record"},
        {"a change of no kind", std::string(good).replace(good.find("\"file\""), 6, "\"fill\""),
         "it does not have the shape of an install record"},
        {"a later format", std::string(good).replace(good.find("\"format\":1"), 10, "\"format\":9"),
         "it is written in a format this version does not know"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites Mod.json before a fresh session reads it.
        writeFile(record, c.text);
        {
            GameSession session({game.string(), program.string()});
            ASSERT_EQ(session.damaged().size(), 1u);
            const DamagedRecord& damaged = session.damaged()[0];
            EXPECT_EQ(damaged.name, "Mod");
            EXPECT_EQ(damagedRecordMessage(damaged),
                      "The install record " + record.string() + " is damaged, so nothing of it is carried out: " + c.cause + ".");
            // The damaged record is left out of installed(); only Other is counted.
            EXPECT_EQ(session.installed().size(), 1u);
            EXPECT_TRUE(session.statusOf("Mod").empty());
            // Even a forced uninstall does nothing, and reports the damage as its one failure.
            const UninstallOutcome outcome = session.uninstall("Mod", true);
            EXPECT_FALSE(outcome.removed);
            EXPECT_THAT(outcome.failures, testing::ElementsAre(damagedRecordMessage(damaged)));
            InstallRecord again;
            again.name = "mod";
            // While the damaged Mod record is present, beginRecord for a record named "mod" must
            // throw RecordError.
            EXPECT_THROW(session.beginRecord(again), RecordError);
        }
        EXPECT_EQ(readFile(game / "scripts" / "a.py"), "mod a\r\n");
        // The installed file and the put-aside original both stay untouched.
        EXPECT_EQ(readFile(game / "Veltro" / "backup" / "1.0.a.py"), "original a");
    }
    // Once its good bytes are back, the record works again. After the last uninstall, the Veltro
    // folder is gone.
    writeFile(record, good);
    EXPECT_TRUE(uninstall("Mod").removed);
    EXPECT_EQ(readFile(game / "scripts" / "a.py"), "original a");
    EXPECT_TRUE(uninstall("Other").removed);
    EXPECT_FALSE(fs::exists(game / "Veltro"));
}

// A record's paths are held to the rules a package's targets are: one that breaks them is damaged
// whatever state it is in, so neither the recovery, the show nor the uninstall carries out any
// of it. Forgetting it moves what it kept into Veltro/kept and touches nothing else.
TEST_F(GameSessionTest, ATamperedRecordIsDamagedAndNothingOfItIsCarriedOut) {
    using nlohmann::json;
    // The first change of a kind in the record.
    auto first = [](json& record, const char* kind) -> json& {
        // For "file", only game-root changes match; ship tables live under the program root and
        // are found by shipTable.
        for (json& change : record["changes"]) {
            if (change.contains(kind) && (std::string(kind) != "file" || change["root"] == "game")) return change;
        }
        throw std::runtime_error(std::string("no ") + kind + " change");
    };
    auto shipTable = [](json& record) -> json& {
        for (json& change : record["changes"]) {
            if (change.contains("file") && change["root"] == "program") return change;
        }
        throw std::runtime_error("no ship table");
    };
    const fs::path outside = root / "outside";
    const std::string victim = (outside / "victim.txt").string();
    // Returns the victim's real size and hash, so a tampered record claims the victim is exactly
    // as installed.
    auto fingerprintJson = [&] {
        const auto found = veltro::fingerprintFile(outside / "victim.txt");
        return json{{"size", found->size}, {"hash", found->hash}};
    };
    using Tamper = std::function<void(json&)>;
    auto fileTarget = [&](std::string target) -> Tamper {
        return [&, target](json& r) {
            json& change = first(r, "file");
            change["file"] = target;
            change["written"] = fingerprintJson();  // so that the file looks as installed
            change["backup"] = nullptr;
        };
    };
    auto backup = [&](std::string name) -> Tamper { return [&, name](json& r) { first(r, "file")["backup"] = name; }; };
    auto shipTarget = [&](std::string target) -> Tamper {
        return [&, target](json& r) {
            json& change = shipTable(r);
            change["file"] = target;
            change["written"] = fingerprintJson();
        };
    };
    auto folder = [&](std::string target) -> Tamper { return [&, target](json& r) { first(r, "folder")["folder"] = target; }; };
    auto attributes = [&](std::string target) -> Tamper {
        return [&, target](json& r) {
            const std::uint32_t now = veltro::win32::getFileAttributes(outside / "victim.txt");
            // before adds ReadOnly and Hidden to the victim's current attributes, so undoing the
            // change would set them.
            r["changes"].push_back({{"attributes", target}, {"before", now | veltro::win32::kFileAttributeReadOnly | veltro::win32::kFileAttributeHidden}, {"after", now}});
        };
    };
    // Each case points one path or folder of Bad's record outside what its kind allows, through
    // "..", absolute, drive-relative or UNC forms, the records' own folder, a backup name that is
    // not plain, or a different program folder.
    const struct {
        const char* name;
        Tamper tamper;
    } cases[] = {
        {"file: ..", fileTarget("\\..\\outside\\victim.txt")},
        {"file: .. with slashes", fileTarget("/scripts/../../outside/victim.txt")},
        {"file: absolute", fileTarget("C:\\outside\\victim.txt")},
        {"file: drive", fileTarget("C:victim.txt")},
        {"file: drive relative", fileTarget("\\C:victim.txt")},
        {"file: UNC", fileTarget("\\\\server\\share\\victim.txt")},
        {"file: another game's", fileTarget("\\..\\..\\" + root.filename().string() + "\\outside\\victim.txt")},
        {"file: the records' folder", fileTarget("\\Veltro\\installed\\Good.json")},
        {"backup: ..", backup("..\\..\\outside\\victim.txt")},
        {"backup: .. with slashes", backup("../../outside/victim.txt")},
        {"backup: a separator", backup("sub\\1.0.a.py")},
        {"backup: absolute", backup(victim)},
        {"backup: drive", backup("C:victim.txt")},
        {"backup: the folder itself", backup(".")},
        {"backup: its parent", backup("..")},
        {"ship table: ..", shipTarget("\\ShipTGLs\\..\\..\\outside\\victim.txt")},
        {"ship table: not in ShipTGLs", shipTarget("\\outside\\victim.TGL")},
        {"ship table: absolute", shipTarget("C:\\outside\\ShipTGLs\\victim.TGL")},
        {"ship table: UNC", shipTarget("\\\\server\\share\\ShipTGLs\\victim.TGL")},
        {"ship table: another program folder", [&](json& r) { r["programFolder"] = outside.string(); }},
        {"ship table: a relative program folder", [&](json& r) { r["programFolder"] = "..\\outside"; }},
        {"folder: ..", folder("\\..\\outside\\")},
        {"folder: the game folder", folder("\\")},
        {"folder: drive", folder("C:\\outside\\")},
        {"folder: UNC", folder("\\\\server\\share\\")},
        {"attributes: ..", attributes("\\..\\outside\\victim.txt")},
        {"attributes: absolute", attributes("C:\\outside\\victim.txt")},
        {"attributes: UNC", attributes("\\\\server\\share\\victim.txt")},
        {"name: ..", [&](json& r) { r["name"] = "..\\..\\..\\outside\\victim"; }},
    };
    for (const auto& c : cases) {
        // Each tamper is tried as a finished record and as one left mid-install or mid-removal, so
        // recovery must refuse it too.
        for (const char* state : {"finished", "unfinished", "removing"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + state);
            fs::remove_all(root);
            SetUp();
            writeFile(outside / "victim.txt", "the victim");
            writeFile(outside / "victim.TGL", "the victim");
            host = RecordingHost();
            host.answers = {"All"};
            install("Bad.Veltro", makePackage({{"\\scripts\\a.py", "bad a"},
                                               {"\\scripts\\Bad\\b.py", "bad b"},
                                               {"\\ShipTGLs\\Beta.TGL", shipTableBytes("Beta", "bad")}}));
            // These snapshots are taken before Good is installed. After Good's uninstall, the game
            // outside Veltro must match them.
            const GameTree badOnly = snapshotTree(game), badOnlyProgram = snapshotTree(program);
            const GameTree outsideBefore = snapshotTree(outside);
            host.answers = {"All"};
            install("Good.Veltro", makePackage({{"\\data\\d.txt", "good d"}, {"\\scripts\\Good\\g.py", "good g"},
                                                {"\\ShipTGLs\\Alpha.TGL", shipTableBytes("Alpha", "good")}}));

            const fs::path record = game / "Veltro" / "installed" / "Bad.json";
            json tampered = json::parse(readFile(record));
            c.tamper(tampered);
            tampered["state"] = state;
            // The state is set after the tamper, so every case runs in all three states.
            writeFile(record, tampered.dump(1));

            {
                GameSession session({game.string(), program.string()});  // the recovery
                // Even an unfinished or removing record is not recovered once it is damaged.
                EXPECT_TRUE(session.recovered().empty());
                ASSERT_EQ(session.damaged().size(), 1u);
                EXPECT_EQ(session.damaged()[0].name, "Bad");
                EXPECT_EQ(session.damaged()[0].path, record.string());
                EXPECT_TRUE(session.statusOf("Bad").empty());  // the show
                EXPECT_FALSE(session.uninstall("Bad", true).removed);
                const UninstallOutcome good = session.uninstall("Good", false);
                EXPECT_TRUE(good.removed);
                EXPECT_TRUE(good.failures.empty()) << testing::PrintToString(good.failures);
                EXPECT_TRUE(good.keptChanged.empty());
            }
            EXPECT_EQ(snapshotTree(outside), outsideBefore) << treeDifference(outsideBefore, snapshotTree(outside));
            // The good one went byte for byte; the damaged one's files are all where it put them.
            GameTree now = snapshotTree(game);
            // Veltro is left out because it still holds Bad's record and backups.
            std::erase_if(now, [](const auto& entry) { return entry.first.starts_with("Veltro"); });
            GameTree expected = badOnly;
            std::erase_if(expected, [](const auto& entry) { return entry.first.starts_with("Veltro"); });
            EXPECT_EQ(now, expected) << treeDifference(expected, now);
            EXPECT_EQ(snapshotTree(program), badOnlyProgram);
            EXPECT_EQ(readFile(game / "Veltro" / "backup" / "1.0.a.py"), "original a");

            {
                GameSession session({game.string(), program.string()});
                // forget moves Bad's backups to Veltro/kept and returns that folder. It leaves
                // Bad's files in place and removes the installed and backup folders.
                EXPECT_EQ(session.forget("Bad"), (game / "Veltro" / "kept").string());
                EXPECT_TRUE(session.damaged().empty());
            }
            EXPECT_EQ(snapshotTree(outside), outsideBefore);
            EXPECT_EQ(readFile(game / "Veltro" / "kept" / "1.0.a.py"), "original a");
            EXPECT_EQ(readFile(game / "scripts" / "a.py"), "bad a\r\n");
            EXPECT_FALSE(fs::exists(game / "Veltro" / "installed"));
            EXPECT_FALSE(fs::exists(game / "Veltro" / "backup"));
        }
    }
}

// The original a record replaced is gone: its file stays as it is, the rest of it is undone.
TEST_F(GameSessionTest, AMissingOriginalLeavesItsFileAndIsNamed) {
    host.answers = {"All"};
    install("Mod.Veltro", makePackage({{"\\scripts\\a.py", "mod a"}, {"\\scripts\\New\\n.py", "mod n"}}));
    // Removing the backup of a.py leaves the record pointing at an original that is no longer
    // there.
    fs::remove(game / "Veltro" / "backup" / "1.0.a.py");
    {
        GameSession session({game.string(), program.string()});
        const auto status = session.statusOf("Mod");
        ASSERT_FALSE(status.empty());
        EXPECT_EQ(status[0].state, ChangeState::OriginalMissing);
        const UninstallOutcome outcome = session.uninstall("Mod", false);
        EXPECT_TRUE(outcome.removed);
        // a.py is named as missing its original and keeps the package's content, while New/n.py
        // and the Veltro folder are still removed.
        EXPECT_THAT(outcome.missingOriginals, testing::ElementsAre((game / "scripts" / "a.py").string()));
        EXPECT_TRUE(outcome.keptChanged.empty());
    }
    EXPECT_EQ(readFile(game / "scripts" / "a.py"), "mod a\r\n");
    EXPECT_FALSE(fs::exists(game / "scripts" / "New"));
    EXPECT_FALSE(fs::exists(game / "Veltro"));
    EXPECT_EQ(missingOriginalMessage("/g/scripts/a.py"),
              "The original of /g/scripts/a.py is missing from Veltro\\backup, so that file is left as it is.");
}
