/*
 * Implements the doubles and drivers for widget tests of the main window. RecordingServices logs
 * each call the windows make on the rest of the program, and once `chompa` points at a real
 * assistant it forwards the assistant's calls to it. makeProgramFolder and makeGameFolder lay out
 * generated skins, panel frames and a game executable on disk. Shell wires a MainWindow, and
 * optionally a real ChompaShell, to one RecordingServices, and moves assistant time forward only
 * when advance is called. The order it expects is: construct, then useRealAssistant if wanted,
 * then start, then advance. The free functions send synthetic mouse, drag-and-drop and
 * modal-dialog handling to widgets.
 */
#include "gui_support/ShellFixture.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace veltro::test {

std::string RecordingServices::checkFile(const std::string& path) {
    std::string native = path;
    // Backslashes become forward slashes so that Windows-style paths resolve on this host. Only a
    // regular file counts, so a folder or a missing path gets the error text.
    std::replace(native.begin(), native.end(), '\\', '/');
    return std::filesystem::is_regular_file(native) ? "--> OK!" : "--> ERROR:  Missing File!!!";
}

void RecordingServices::chompaStart() {
    // Each assistant hook logs its name first and forwards only when `chompa` is set, so the log
    // shows the call whether or not a real assistant is attached.
    log.push_back("chompaStart");
    if (chompa) chompa->core().ChompaStart();
}
void RecordingServices::messagePumpTick() {
    log.push_back("pump");
    if (chompa) chompa->timerBufferTick();
}
void RecordingServices::firstHintTick() {
    log.push_back("firstHint");
    if (chompa) chompa->msgTimerTick();
}
void RecordingServices::cancelFirstHint() {
    log.push_back("cancelFirstHint");
    if (chompa) chompa->core().CancelFirstHint();
}
void RecordingServices::chompaGoodbye() {
    log.push_back("goodbye");
    if (chompa) chompa->core().ChompaGoodbye();
}
void RecordingServices::clearGoodbyePending() {
    log.push_back("clearGoodbyePending");
    if (chompa) chompa->core().state().GoodbyePending = false;
}
void RecordingServices::closeAssistantWindow() {
    log.push_back("closeAssistant");
    if (chompa) chompa->core().HelperWindowUnload();
}

void RecordingServices::noteWrite(std::string_view key, const std::string& text) {
    // Every write is kept in order in `writes`, and the latest value per key is kept in
    // `settings`. storedSwitch and lastPackageFolder read their answers back from `settings`.
    const std::string name(key);
    writes.emplace_back(name, text);
    settings[name] = text;
    log.push_back("write " + name + "=" + text);
}

app::RunSettings RecordingServices::programSettings() {
    // A new RunSettings is built over the same storeState_ on each call, so stored state carries
    // over between calls. Its failure messages go through chompaSay with kind "Critical", so they
    // land in `said` and `log`.
    return app::RunSettings(storeState_, [this](const std::string& message) { chompaSay(message, "Critical"); });
}

std::optional<bool> RecordingServices::storedSwitch(app::Switch which) {
    const app::SwitchSetting setting = app::switchSetting(which);
    const auto it = settings.find(std::string(setting.Key));
    // A key never written answers with the switch's default. Otherwise the answer is whatever
    // ReadFlagText makes of the stored text.
    return it == settings.end() ? std::optional<bool>(setting.DefaultOn) : app::ReadFlagText(it->second);
}

void RecordingServices::storeSwitch(app::Switch which, bool on, bool forThisRun) {
    if (forThisRun) {
        // The array is indexed by the Switch's numeric value, so its order (assistant, sound,
        // video) must match the order of the enum.
        bool* flags[] = {&assistant, &sound, &video};
        *flags[static_cast<int>(which)] = on;
    }
    noteWrite(app::switchSetting(which).Key, app::FlagText(on));
    // The real store is asked only to store the value; this run's flags are kept in the fields
    // above.
    if (realStore) programSettings().storeSwitch(which, on, false);
}

void RecordingServices::storeGamePath(const std::string& folder) {
    game = folder;
    noteWrite(app::kGamePathSetting, folder);
    if (realStore) programSettings().storeGamePath(folder);
}

void RecordingServices::storeLastPackageFolder(const std::string& folder) {
    noteWrite(app::kLastPathSetting, folder);
    if (realStore) programSettings().storeLastPackageFolder(folder);
}

std::string RecordingServices::lastPackageFolder() {
    const auto it = settings.find(std::string(app::kLastPathSetting));
    // Until a last package folder has been written, this falls back to the game path.
    return it == settings.end() ? game : it->second;
}

int RecordingServices::count(const std::string& entry) const {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

// playSfx keeps only the part of a path after its last backslash, so `file` must be a bare file
// name.
int RecordingServices::soundsNamed(const std::string& file) const {
    return static_cast<int>(std::count_if(sounds.begin(), sounds.end(),
                                          [&](const auto& s) { return s.first == file; }));
}

namespace {

void writePicture(const std::filesystem::path& path, int width, int height, QColor colour,
                  const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    // ASSERT_TRUE inside a void helper returns only from this helper; the caller keeps running
    // after a failed save.
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), format)) << path;
}

} // namespace

std::filesystem::path makeProgramFolder(const std::vector<std::string>& withoutFrames) {
    const auto folder = makeTempDir("program");
    const auto gfx = folder / "Gfx";
    std::filesystem::create_directories(gfx / "VideoFX");
    std::filesystem::create_directories(folder / "Sfx");
    const std::pair<const char*, QColor> skins[] = {
        {"ButtonMenu.bmp", QColor(0xFF, 0x99, 0x00)}, {"ButtonMenu_Over.bmp", QColor(0xFF, 0xFF, 0xFF)},
        {"ButtonBlue.bmp", QColor(0x99, 0x99, 0xFF)}, {"ButtonBlue_Over.bmp", QColor(0xFF, 0xFF, 0xFF)},
        {"ButtonColumn.bmp", QColor(0xCC, 0x99, 0xCC)}, {"ButtonColumn_Over.bmp", QColor(0xFF, 0xFF, 0xFF)},
        {"MainMenu.bmp", QColor(0xCC, 0x66, 0x66)},   {"MainScreen.bmp", QColor(0x33, 0x33, 0x66)},
        {"BorderLeft.bmp", QColor(0xFF, 0x99, 0x00)}, {"BorderRight.bmp", QColor(0xFF, 0x99, 0x00)},
        {"Commands.bmp", QColor(0x66, 0x33, 0x99)},   {"LabelBlue.bmp", QColor(0x99, 0x99, 0xFF)},
        {"LongLabel.bmp", QColor(0xFF, 0xCC, 0x99)},  {"TabBorder.bmp", QColor(0xCC, 0x99, 0xCC)},
    };
    for (const auto& [name, colour] : skins) {
        // Names that start with "Button" are drawn at 96×24; every other skin is drawn at 640×96.
        const bool button = std::string(name).rfind("Button", 0) == 0;
        writePicture(gfx / name, button ? 96 : 640, button ? 24 : 96, colour, "BMP");
    }
    std::filesystem::create_directories(gfx / "Chompa");
    writePicture(gfx / "Chompa" / "ChompaTalk8.bmp", 64, 64, QColor(0x80, 0x00, 0x80), "BMP");
    auto frame = [&](const std::string& name, int n) {
        if (std::find(withoutFrames.begin(), withoutFrames.end(), name) != withoutFrames.end()) return;
        // The hue steps by 4 per frame number, wrapping at 360. For example, frame 10 gets hue 40,
        // and frame 90 gets hue 0 again.
        writePicture(gfx / "VideoFX" / name, 16, 8, QColor::fromHsv((n * 4) % 360, 200, 200), "JPG");
    };
    char name[32];
    // Main frames are numbered 000–089, Options frames continue from 090 to 149, and Graph frames
    // use two digits, 00–79. The longest name, "LCARS_Options149.jpg", is 20 characters, which
    // fits the 32-byte buffer.
    for (int i = 0; i < 90; ++i) { std::snprintf(name, sizeof name, "LCARS_Main%03d.jpg", i); frame(name, i); }
    for (int i = 90; i < 150; ++i) { std::snprintf(name, sizeof name, "LCARS_Options%03d.jpg", i); frame(name, i); }
    for (int i = 0; i < 80; ++i) { std::snprintf(name, sizeof name, "LCARS_Graph%02d.jpg", i); frame(name, i); }
    return folder;
}

std::filesystem::path makeGameFolder() {
    const auto game = makeTempDir("game");
    writeFile(game / "stbc.exe", "MZ");
    return game;
}

Shell::Shell(std::filesystem::path folder, std::vector<std::string> arguments)
    : programFolder(std::move(folder)) {
    // A game to work on, as a player has: without one the start asks about Options first.
    services.game = makeGameFolder().string();
    window = std::make_unique<ui::MainWindow>(services, programFolder.string(), std::move(arguments));
    // The ender only counts the ending instead of quitting, and ended() reads that count.
    window->setProgramEnder([this] { ++endedAtOnce; });
}

Shell::~Shell() {
    // `chompa` is cleared before the assistant is destroyed, so service calls made during teardown
    // do not reach it.
    services.chompa = nullptr;
    assistant.reset();
}

void Shell::useRealAssistant() {
    services.assistant = true;
    assistant = std::make_unique<ui::ChompaShell>(services.assistant, programFolder.string());
    assistant->core().setMessageLog(&services.messages);
    assistant->setMainWindow(window.get());
    assistant->setMainWindowTimers(window->timerBuffer(), window->msgTimer());
    // The assistant's own timers are stopped, so only advance drives them. `services.chompa` is
    // set last, which means forwarding starts only once the assistant is fully wired.
    assistant->setTimersRunning(false);
    assistant->setProgramEnder([this] { ++endedByAssistant; });
    services.chompa = assistant.get();
}

void Shell::advance(int milliseconds) {
    using veltro::assistant::AssistantTimer;
    // Time moves in 40 ms steps, and a part step is run in full: advance(50) runs two ticks and
    // adds 80 to clockMs. The loop stops early once the program has ended.
    for (int passed = 0; passed < milliseconds && !ended(); passed += 40) {
        clockMs += 40;
        if (assistant && assistant->helperWindow()) assistant->animationTick();
        // clockMs carries over between calls, so the 2-second timers fire on total time. Two calls
        // of advance(1000) fire them once. Without an assistant, neither timer fires.
        if (clockMs % 2000 != 0 || !assistant) continue;
        if (assistant->timerEnabled(AssistantTimer::FirstHint)) window->msgTimerTick();
        if (assistant->timerEnabled(AssistantTimer::Buffer)) window->timerBufferTick();
    }
}

app::StartOutcome Shell::start() {
    const auto outcome = window->load();
    window->show();
    return outcome;
}

QStringList rows(const QListWidget* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        // The tooltip is preferred because a long row's text is shortened and the whole text is
        // kept in its tip.
        texts << (item->toolTip().isEmpty() ? item->text() : item->toolTip());
    }
    return texts;
}

void moveOver(QWidget* widget) {
    // The centre is in the widget's own coordinates; the global position is derived from it with
    // mapToGlobal.
    const QPointF centre = QRectF(widget->rect()).center();
    QMouseEvent move(QEvent::MouseMove, centre, widget->mapToGlobal(centre), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void clickOn(QWidget* widget) {
    const QPointF centre = QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // Both events are sent synchronously at the same point, so the click's effects have happened
    // before this returns.
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

bool dropOn(QWidget* widget, QPoint at, const std::vector<std::filesystem::path>& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const auto& path : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path.string())));
    data.setUrls(urls);
    // As the system's drag does: entered, then dropped where it was let go. Qt hands both on to
    // the nearest widget that takes drops.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    // If the enter is refused, no drop is sent, just as a real drag would not drop.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

void whenModalOpens(std::function<void(QWidget*)> action) {
    // A 0 ms timer fires on every pass of any event loop, including the nested loop of a modal
    // window. The first time a modal is active, the timer stops, schedules its own deletion and
    // runs `action` once. A loop must therefore run after this call, for example the modal's own
    // exec.
    auto* poll = new QTimer;
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            action(modal);
        }
    });
    poll->start();
}

ModalWatcher::ModalWatcher(std::function<void(QWidget*)> action) : poll_(std::make_unique<QTimer>()) {
    poll_->setInterval(0);
    // Unlike whenModalOpens, this keeps firing on every pass while a modal is up, so `action` may
    // run many times on the same window. The timer stops when the watcher is destroyed.
    QObject::connect(poll_.get(), &QTimer::timeout, [action = std::move(action)] {
        if (QWidget* modal = QApplication::activeModalWidget()) action(modal);
    });
    poll_->start();
}

ModalWatcher::~ModalWatcher() = default;

MessageBoxAcceptor::MessageBoxAcceptor()
    : watcher([this](QWidget* modal) {
          auto* box = qobject_cast<QMessageBox*>(modal);
          // Only a visible message box is handled. Accepting it closes it, so the same box is not
          // counted again on later passes.
          if (!box || !box->isVisible()) return;
          texts.push_back(box->text().toStdString());
          box->accept();
      }) {}

} // namespace veltro::test
