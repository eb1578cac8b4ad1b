/*
 * Shows the installed-packages screen filled from three in-memory sample packages and saves one
 * picture of it with Galaxy Refit selected. SampleInstalled builds each package's summary and file
 * changes in its constructor and answers list and details from them. It takes every change request
 * without changing anything. takeInstalledShots hands it to the screen through the main window's
 * factory, unrolls the main menu, opens the screen and ticks its load animation by hand before
 * taking the picture.
 */
#include "screenshots/Screenshots.h"
#include "screenshots/StillServices.h"

#include "app/ui/MainMenuScreen.h"
#include "app/ui/MainWindow.h"
#include "install/ui/InstalledVeltrosScreen.h"

#include <QApplication>

#include <algorithm>

namespace veltro::screenshots {
namespace {

// A few installed packages held in memory.
class SampleInstalled final : public install::InstalledVeltrosService {
public:
    SampleInstalled() {
        add("Galaxy Refit", "2026-12-11T19:42:00Z",
            {"\\scripts\\ships\\Galaxy.py", "\\scripts\\Custom\\Ships\\Hardpoints\\galaxyrefit.py",
             "\\data\\Models\\Ships\\Galaxy\\GalaxyRefit.nif", "\\data\\Models\\Ships\\Galaxy\\High\\galaxy_glow.tga",
             "\\sfx\\Weapons\\refit_phaser.wav"},
            {"GalaxyRefit"});
        // The first change of Galaxy Refit, its Galaxy.py, is marked ChangedSince, so the list
        // shows one file altered after install beside unchanged ones.
        packages_.back().changes[0].state = install::ChangeState::ChangedSince;
        add("Veltro Scout", "2026-12-12T08:15:00Z", {"\\scripts\\Custom\\Ships\\VeltroScout.py"}, {"VeltroScout"});
        add("Nebula Pack", "2026-12-13T04:10:00Z", {"\\data\\Backgrounds\\nebula1.tga", "\\data\\Backgrounds\\nebula2.tga"},
            {});
        // Switched off for a match, its files kept.
        packages_.back().summary.state = install::InstallState::Disabled;
        packages_.back().summary.keptBytes = 2'516'582;
    }

    // Returns copies of the summaries, in the order the constructor added them.
    std::vector<install::InstalledVeltro> list() override {
        std::vector<install::InstalledVeltro> shown;
        for (const auto& package : packages_) shown.push_back(package.summary);
        return shown;
    }
    // The name must match exactly; the first package with that name wins. The whole package,
    // summary and changes, is returned as its details, and an unknown name gives nullopt.
    std::optional<install::InstalledVeltroDetails> details(const std::string& name) override {
        for (const auto& package : packages_)
            if (package.summary.name == name) return package;
        return std::nullopt;
    }
    // The change requests return default outcomes and touch nothing, so a click on the screen
    // leaves the samples as they are.
    install::UninstallOutcome uninstall(const std::string&, bool) override { return {}; }
    install::DisableOutcome disable(const std::string&) override { return {}; }
    install::EnableOutcome enable(const std::string&, install::InstallerHost&) override { return {}; }
    // A fixed set of profile names for the profile list; saving or using one does nothing.
    std::vector<std::string> profiles() override { return {"none", "Multiplayer", "Campaign"}; }
    void saveProfile(const std::string&) override {}
    std::vector<std::string> useProfile(const std::string&, install::InstallerHost&) override { return {}; }

private:
    // Builds one package. The summary holds the counts of the files and ships given. Each file
    // becomes an AsInstalled change with an empty fingerprint, and each ship adds a
    // \ShipTGLs\<ship>.TGL change under the Program root. For example, "Veltro Scout" gets one
    // file and one table, two changes in all.
    void add(const std::string& name, const std::string& at, const std::vector<std::string>& files,
             const std::vector<std::string>& ships) {
        install::InstalledVeltroDetails package;
        package.summary = {name, at, install::RecordKind::Package, files.size(), ships.size(), std::nullopt};
        for (const auto& target : files) {
            install::FileChange file;
            file.target = target;
            file.written = FileFingerprint{};
            package.changes.push_back({file, install::ChangeState::AsInstalled, {}});
        }
        for (const auto& ship : ships) {
            install::FileChange table;
            table.root = install::FileRoot::Program;
            table.target = "\\ShipTGLs\\" + ship + ".TGL";
            table.written = FileFingerprint{};
            package.changes.push_back({table, install::ChangeState::AsInstalled, {}});
        }
        packages_.push_back(std::move(package));
    }

    std::vector<install::InstalledVeltroDetails> packages_;
};

} // namespace

void takeInstalledShots(const QDir& output, const std::string& programFolder) {
    StillServices services;
    SampleInstalled installed;
    ui::MainWindow window(services, programFolder, {});
    window.setProgramEnder([] {});
    // The factory captures services, installed and programFolder by reference, so it can only be
    // used while this function is running.
    window.setInstalledVeltrosFactory([&](ui::MainWindow& w) {
        return new ui::InstalledVeltrosScreen(
            w, std::make_unique<ui::ShellInstalledVeltrosServices>(services, programFolder, installed));
    });
    window.load();
    window.show();
    ui::MainMenuScreen* menu = window.mainMenu();
    // If the menu or the screen is missing, this part ends quietly and no picture is saved.
    if (!menu) return;
    // The menu's animations are moved on by explicit ticks, not by time: 70 unroll steps and 3
    // digit steps.
    for (int i = 0; i < 70; ++i) menu->unrollTick();
    for (int i = 0; i < 3; ++i) menu->digitsTick();
    menu->openInstalledVeltros();
    auto* screen = qobject_cast<ui::InstalledVeltrosScreen*>(window.installedVeltros());
    if (!screen) return;
    // 40 load ticks move the screen's opening animation on before its list is used.
    for (int i = 0; i < 40; ++i) screen->loadTick();
    // The row is found by its exact text; if it is absent, the picture is taken with nothing
    // selected.
    const auto items = screen->lstInstalled()->findItems(QStringLiteral("Galaxy Refit"), Qt::MatchExactly);
    if (!items.isEmpty()) screen->lstInstalled()->setCurrentItem(items.front());
    // The lists lay their new rows out on the next turn of the event loop.
    QApplication::processEvents();
    save(output, QStringLiteral("installed-veltros"), window.grab().toImage());
}

} // namespace veltro::screenshots
