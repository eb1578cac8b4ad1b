#include "install/GameSession.h"

#include "install/InstallerTestSupport.h"
#include "install/PackageInstaller.h"
#include "platform/Error.h"
#include "support/TestEnvironment.h"
#include "support/TglTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

namespace {

// Every file (path -> bytes) and folder (path + "/") below a folder.
using Snapshot = std::map<std::string, std::string>;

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
        const std::string name = path.substr(path.find_last_of('/', path.size() - 2) + 1);
        if (name.starts_with(".")) stray.push_back(path);
    }
    return stray;
}

class GameSessionTest : public testing::Test {
protected:
    fs::path root = makeTempDir("session");
    fs::path game = root / "game";
    fs::path program = root / "program";
    fs::path packages = root / "packages";
    RecordingHost host;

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

    Snapshot state() const {
        Snapshot all = snapshot(game);
        for (const auto& [path, bytes] : snapshot(program)) all["program/" + path] = bytes;
        return all;
    }

    InstallSummary install(const std::string& name, const std::string& text, ShipBatch batch = ShipBatch::PerPackage) {
        writeFile(packages / name, text);
        PackageInstaller installer({game.string(), program.string(), kDefaultReadChunkSize, batch}, host);
        return installer.InstallSelectedPackages({{packages.string(), name, true}});
    }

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
    explicit DyingHost(std::string moment) : moment_(std::move(moment)) {}
    void say(const std::string& message, MessageKind kind) override {
        if (message.find(moment_) != std::string::npos) _exit(9);
        RecordingHost::say(message, kind);
    }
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
    const std::vector<std::string> targets = {"\\scripts\\a.py", "\\scripts\\Custom\\b.py", "\\scripts\\Custom\\Ships\\c.py",
                                              "\\data\\d.txt", "\\New\\Deep\\e.txt"};
    const std::vector<std::string> ships = {"Alpha", "Beta"};
    const std::vector<std::string> names = {"One", "Two", "Three", "Four"};

    for (unsigned seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        fs::remove_all(root);
        SetUp();
        const Snapshot start = state();
        std::mt19937 random(seed);
        const bool userChanges = seed % 2 == 0;
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };

        // A version of a package: a random part of the shared files and ships, in random order.
        auto packageText = [&](const std::string& name, int version) {
            std::vector<std::pair<std::string, std::string>> files;
            for (const std::string& target : targets) {
                if (pick(2)) files.emplace_back(target, name + " v" + std::to_string(version) + " " + target);
            }
            for (const std::string& ship : ships) {
                if (pick(3) == 0) files.emplace_back("\\ShipTGLs\\" + ship + ".TGL", shipTableBytes(ship, name + std::to_string(version)));
            }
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
            const std::size_t what = pick(userChanges ? 4 : 3);
            if (what <= 1 || installed.empty()) {
                const std::string& name = names[pick(names.size())];
                host = RecordingHost();
                for (int i = 0; i < 12; ++i) host.answers.push_back(pick(3) ? "Yes" : pick(2) ? "All" : "No");
                install(name + ".Veltro", packageText(name, step));
                installed.insert(name);
                // A reinstall undoes the earlier version and reports what the user changed of it.
                for (const std::string& said : host.said) {
                    const std::size_t end = said.find(" was changed after Veltro");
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
                if (!fs::exists(game / native) || (start.count(native) && readFile(game / native) == start.at(native))) continue;
                // Editing one's own edit again gives up the first.
                const std::string previous = readFile(game / native);
                userContents.erase(std::remove(userContents.begin(), userContents.end(), previous), userContents.end());
                const std::string content = "user edit " + std::to_string(step);
                writeFile(game / native, content);
                userContents.push_back(content);
                userTargets.insert(native);
            }
        }
        std::vector<std::string> rest(installed.begin(), installed.end());
        std::shuffle(rest.begin(), rest.end(), random);
        for (const std::string& name : rest) note(uninstall(name));

        const Snapshot end = state();
        if (!userChanges) {
            EXPECT_EQ(end, start);
            EXPECT_TRUE(reported.empty()) << testing::PrintToString(reported);
            continue;
        }
        // Nothing of the user's is lost, every change of the user's was reported, and whatever
        // differs from the start is what the user changed (or the originals put aside for them).
        for (const std::string& content : userContents) {
            bool found = false;
            for (const auto& [path, bytes] : end) found = found || bytes == content;
            EXPECT_TRUE(found) << content;
        }
        std::set<std::string> reportedTargets;
        for (std::string what : reported) {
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
            if (!start.count(path) && !path.starts_with("Veltro/") && !path.ends_with("/")) differing.insert(path);
        }
        for (const std::string& path : differing) EXPECT_TRUE(userTargets.count(path)) << path << " differs from the start";
        EXPECT_TRUE(strayFiles(end).empty()) << testing::PrintToString(strayFiles(end));
    }
}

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
        inDyingChild([&] {
            DyingHost dying(c.moment);
            PackageInstaller installer({game.string(), program.string()}, dying);
            installer.InstallSelectedPackages({{packages.string(), "Mod.Veltro", true}});
        });

        {
            GameSession session({game.string(), program.string()});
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
            EXPECT_EQ(now, start);
        }
        EXPECT_TRUE(strayFiles(now).empty()) << testing::PrintToString(strayFiles(now));
    }
}

#ifdef _WIN32
TEST_F(GameSessionTest, ASecondProgramWaitsForTheLockAndSaysSoOnce) {
    VELTRO_LINUX_ONLY("the second program is a forked child here");
}
#else
TEST_F(GameSessionTest, ASecondProgramWaitsForTheLockAndSaysSoOnce) {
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
    ASSERT_EQ(read(told[0], &byte, 1), 1);  // the other program is waiting now
    holder.reset();
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(waitingMessage("C:\\Games\\BC"), "Waiting for another install into C:\\Games\\BC to finish...");
    // The last session leaves no trace in a game without installs.
    EXPECT_FALSE(fs::exists(game / "Veltro"));
}
#endif

TEST_F(GameSessionTest, AMissingGameFolderIsRefusedByName) {
    try {
        GameSession session({(root / "nowhere").string(), program.string()});
        FAIL() << "opened a session on a missing folder";
    } catch (const veltro::Error& e) {
        EXPECT_EQ(e.description(), "The game folder " + (root / "nowhere").string() + " does not exist.");
    }
    EXPECT_FALSE(fs::exists(root / "nowhere"));
}

// A record that cannot be read stops every change to the game with its name, and nothing that
// record may need is thrown away.
TEST_F(GameSessionTest, AnUnreadableRecordIsNamedAndItsBackupsStay) {
    host.answers = {"Yes"};
    install("Mod.Veltro", makePackage({{"\\scripts\\a.py", "mod a"}}));
    const fs::path record = game / "Veltro" / "installed" / "Mod.json";
    const std::string good = readFile(record);
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"not JSON", "{ cut short", "syntax error"},
        {"a later format", std::string(good).replace(good.find("\"format\": 1"), 11, "\"format\": 9"),
         "format 9 is not known to this version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(record, c.text);
        try {
            GameSession session({game.string(), program.string()});
            ADD_FAILURE() << "opened a session over an unreadable record";
        } catch (const veltro::Error& e) {
            EXPECT_THAT(e.description(), HasSubstr("The install record " + record.string() + " cannot be read."));
            EXPECT_THAT(e.description(), HasSubstr(c.reason));
        }
        EXPECT_EQ(readFile(game / "Veltro" / "backup" / "1.0.a.py"), "original a");
    }
    writeFile(record, good);
    EXPECT_TRUE(uninstall("Mod").removed);
    EXPECT_EQ(readFile(game / "scripts" / "a.py"), "original a");
}
