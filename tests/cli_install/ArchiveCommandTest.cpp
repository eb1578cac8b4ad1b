#ifdef VELTRO_WITH_LIBARCHIVE

#include "cli_install/CliGameTest.h"
#include "install/InstallerTestSupport.h"
#include "support/ArchiveWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;
using veltro::test::ArchiveFormat;
using veltro::test::readFile;
using veltro::test::writeArchive;

namespace {

class ArchiveCommandTest : public veltro::test::CliGameTest {
protected:
    std::string archive(const std::string& name, ArchiveFormat format, const std::vector<veltro::test::ArchiveItem>& items) {
        const fs::path path = packages / (name + veltro::test::archiveExtension(format));
        writeArchive(path, format, items);
        return path.string();
    }
};

} // namespace

TEST_F(ArchiveCommandTest, VariantsStopTheInstallNamingBothUntilOneIsChosen) {
    const std::string pack = archive("Bridge Pack", ArchiveFormat::SevenZip,
                                     {{"Option A/scripts/Bridge.py", "A"}, {"Option B/scripts/Bridge.py", "B"}, {"About.txt", "hi"}});
    veltro::test::ProgramRun run = install({pack});
    EXPECT_NE(run.status, 0);
    EXPECT_THAT(run.err, HasSubstr("was refused and nothing of it was installed: it holds the mod in 2 variants, \"Option A\", "
                                   "\"Option B\", and none was chosen (on the command line: --variant NAME)"));
    EXPECT_FALSE(fs::exists(game / "scripts" / "Bridge.py"));

    run = install({pack, "--variant", "Option B"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(game / "scripts" / "Bridge.py"), "B");
    EXPECT_THAT(run.out, HasSubstr("Left out of " + pack + " (outside its game folders): Option A/scripts/Bridge.py; About.txt;"));
}

TEST_F(ArchiveCommandTest, CheckAndInstallTakePackagesAndArchivesInOneRun) {
    const std::string mod = archive("Refit", ArchiveFormat::TarGz, {{"Refit/readme.txt", "read me"}, {"Refit/Refit/sfx/refit.wav", "RIFF"}});
    const std::string veltro = package("Plain.Veltro", veltro::test::makePackage({{"\\scripts\\Plain.py", "print 1"}}));

    veltro::test::ProgramRun run = onGame({"check", "--json", mod, veltro});
    ASSERT_EQ(run.status, 0) << run.err;
    const json checked = json::parse(run.out);
    EXPECT_EQ(checked["packages"][0]["targets"],
              json::parse(R"([{"entry": "Refit/readme.txt", "bytes": 7, "state": "left out"},
                              {"entry": "Refit/Refit/sfx/refit.wav", "target": "\\sfx\\refit.wav", "bytes": 4, "state": "new"}])"));
    EXPECT_EQ(checked["packages"][1]["targets"][0]["state"], "new");

    run = install({"--json", mod, veltro});
    ASSERT_EQ(run.status, 0) << run.err;
    const json summary = json::parse(run.out);
    EXPECT_EQ(summary["packages"][0]["left out"], json::parse(R"(["Refit/readme.txt"])"));
    EXPECT_EQ(readFile(game / "sfx" / "refit.wav"), "RIFF");
    EXPECT_EQ(readFile(game / "scripts" / "Plain.py"), "print 1\r\n");

    run = onGame({"list"}, false);
    EXPECT_THAT(run.out, HasSubstr("Refit"));
    run = onGame({"uninstall", "Refit"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(game / "sfx"));
}

#endif
