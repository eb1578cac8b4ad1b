/*
 * Builds the program's two small tool dialogs, Help and About, on a shared ToolWindow base. The
 * base fixes each dialog's size in twips, centres it on the primary screen's available area, and
 * paints its own two-pixel edge when no window manager frames it. Each dialog places labels,
 * pictures and buttons at fixed twip rectangles through a local label helper that also sets font,
 * colour, wrapping and alignment. HelpWindow watches its address label with an event filter and
 * hands a left click to the shell services' mail call, with a fallback box showing the address.
 * AboutWindow fills in its texts after building its controls, and starts the System Information
 * tool through lookups wired to the same services.
 */
#include "app/ui/HelpAboutWindows.h"

#include "app/SystemInfo.h"
#include "app/ui/ScreenFrame.h"
#include "app/ui/Twips.h"
#include "effects/AssetPaths.h"
#include "helpers/FileChecks.h"
#include "helpers/Win32Helpers.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>


namespace veltro::ui {

namespace {

// The three parts of the version on the About window; they go to app::aboutVersionText as major,
// minor and revision, in that order.
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 3;
constexpr int kVersionRevision = 5;

constexpr const char* kCreditLine = "The Veltro Installer team";

// Creates a word-wrapped label owned by parent, so Qt deletes it with the window. The label gets a
// fixed geometry, font, alignment and object name, and its text colour is set through
// ScreenFrame::setTextColour. Alignment defaults to top-left; callers pass centring where they
// need it.
QLabel* label(QWidget* parent, const QString& name, const QString& text, QRect geometry,
              const QFont& font, QColor colour, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setFont(font);
    l->setAlignment(alignment);
    l->setWordWrap(true);
    ScreenFrame::setTextColour(l, colour);
    return l;
}

} // namespace

ToolWindow::ToolWindow(double widthTwips, double heightTwips, QWidget* parent) : QDialog(parent) {
    // A tool window is left out of the taskbar by the desktop itself.
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Width and height arrive in twips and become fixed pixel sizes through px, so the window
    // cannot be resized; the centring below uses this fixed size.
    setFixedSize(px(widthTwips), px(heightTwips));
    // Centres against the available area, which leaves out taskbars. For a 1920-pixel-wide area
    // starting at 0 and a 400-pixel window, x is (1920 - 400) / 2 = 760. With no primary screen
    // the move is skipped and Qt places the window.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
}

// Read from the application palette's active Window role on every call, so a palette change shows
// at the next paint.
QColor ToolWindow::frameColour() { return QGuiApplication::palette().color(QPalette::Active, QPalette::Window); }

// A window manager's frame makes the frame geometry larger than the window's own.
bool ToolWindow::framedByDesktop() const { return frameGeometry() != geometry(); }

void ToolWindow::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // When the desktop frames the window, nothing more is drawn; otherwise the edge is painted
    // over what QDialog drew.
    if (framedByDesktop()) return;
    QPainter painter(this);
    constexpr int edge = 2;
    painter.setPen(QPen(frameColour(), edge, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // A 2-pixel pen is centred on its path, so the rectangle is pulled in by half the width on
    // every side to keep the whole line inside the widget. For a 200 x 100 window the path runs
    // from (1,1) to (199,99), and the line covers pixels 0 to 2 and 198 to 200.
    painter.drawRect(QRectF(rect()).adjusted(edge / 2.0, edge / 2.0, -edge / 2.0, -edge / 2.0));
}

HelpWindow::HelpWindow(app::ShellServices& services, const std::string& programFolder, QWidget* parent)
    : ToolWindow(3435, 3420, parent), services_(services) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Veltro Help Infomation..."));
    // A black Window role together with auto-fill gives the dialog a solid black background behind
    // the coloured labels.
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("Image1"));
    logo->setGeometry(twipsRect(120, 120, 3225, 1305));
    logo->setScaledContents(true);
    // The logo path is the program folder joined to the asset's relative path; scaled contents
    // stretch the picture to the label's rectangle.
    logo->setPixmap(loadPictureFile(programFolder + std::string(assets::kLogo)));

    const QFont font = designFont(QStringLiteral("Franklin Gothic Medium"), 9.75, true, true);
    const QFont linkFont = designFont(QStringLiteral("Franklin Gothic Medium"), 9.75, true, true, true);
    label(this, QStringLiteral("Label1"), QStringLiteral("For Help with Veltro, please visit:"),
          twipsRect(120, 1800, 3255, 255), font, rgb(0xC0FFC0));
    QLabel* link = label(this, QStringLiteral("lblLinkVeltro"), QStringLiteral("Comming Soon!!!"),
                         twipsRect(120, 2040, 3255, 255), linkFont, rgb(0xC0C0FF), Qt::AlignHCenter | Qt::AlignTop);
    label(this, QStringLiteral("Label2"), QStringLiteral("If you wish to contact me, you can do so at:"),
          twipsRect(120, 2520, 3255, 495), font, rgb(0xFFC080));
    email_ = label(this, QStringLiteral("lblEmail"), QString::fromLatin1(veltro::kContactAddress),
                   twipsRect(120, 3000, 3255, 255), linkFont, rgb(0xC0C0FF));
    // Both link lines show the What's This cursor, but only the address label gets the event
    // filter, so only that label reacts to a click.
    for (QLabel* l : {link, email_}) l->setCursor(Qt::WhatsThisCursor);
    email_->installEventFilter(this);
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release on the address label is taken. It runs sendMail and returns true,
    // so the label gets no further handling; every other event goes on to QDialog's filter.
    if (watched == email_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        sendMail();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void HelpWindow::sendMail() {
    // The fallback captures a QPointer rather than this. If the window has been deleted by the
    // time it runs, the pointer is null, and the box takes a fixed title and has no parent.
    services_.sendMail([window = QPointer<HelpWindow>(this)] {
        const QString address = QString::fromLatin1(veltro::kContactAddress);
        QMessageBox box(QMessageBox::Information, window ? window->windowTitle() : QStringLiteral("Veltro Installer"),
                        QStringLiteral("No mail program is set up on this computer.\n\nYou can write to: ") + address,
                        QMessageBox::Ok, window);
        box.setObjectName(QStringLiteral("mailAddressMessage"));
        // The text is selectable by mouse and keyboard so the address can be copied out of the
        // box; exec blocks until the box is closed.
        box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        box.exec();
    });
}

AboutWindow::AboutWindow(app::ShellServices& services, std::string programFolder, QWidget* parent)
    : ToolWindow(5730, 3960, parent), services_(services), programFolder_(std::move(programFolder)) {
    setObjectName(QStringLiteral("frmAbout"));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setGeometry(twipsRect(120, 240, 1335, 1215));
    picture->setScaledContents(true);
    picture->setFrameStyle(QFrame::Box | QFrame::Plain);
    picture->setPixmap(loadPictureFile(programFolder_ + std::string(assets::kAboutPicture)));

    const QFont plain = designFont(QStringLiteral("MS Sans Serif"), 8.25, false);
    const QColor navy = rgb(0x000080);
    QLabel* title = label(this, QStringLiteral("lblTitle"), QString(), twipsRect(1560, 240, 3885, 240),
                          designFont(QStringLiteral("MS Sans Serif"), 9.75, true), navy);
    QLabel* version = label(this, QStringLiteral("lblVersion"), QString(), twipsRect(1560, 480, 3885, 225), plain, navy);
    QLabel* description = label(this, QStringLiteral("lblDescription"), QString(),
                                twipsRect(1560, 840, 3885, 1170), plain, navy);
    QLabel* disclaimer = label(this, QStringLiteral("lblDisclaimer"), QString(),
                               twipsRect(360, 2640, 3870, 1185), plain, navy);

    // The etched separator: a grey line over a white one.
    auto* white = new QFrame(this);
    // The white strip covers the two pixel rows just below the grey line, giving the etched look.
    // Both ends are converted separately, so the right edge falls on the same pixel as px(5680).
    white->setGeometry(px(120), px(2520) + 1, px(5680) - px(120), 2);
    white->setStyleSheet(QStringLiteral("background: #FFFFFF"));
    auto* grey = new QFrame(this);
    grey->setGeometry(px(120), px(2520), px(5680) - px(120), 1);
    grey->setStyleSheet(QStringLiteral("background: #808080"));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setGeometry(twipsRect(4245, 2640, 1260, 345));
    // OK is the default button, so Enter accepts the dialog.
    ok->setDefault(true);
    ok->setAutoDefault(true);
    auto* sysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    sysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    sysInfo->setGeometry(twipsRect(4260, 3120, 1245, 345));
    // With auto-default off, System Info does not become the default button when it has focus, so
    // Enter still goes to OK.
    sysInfo->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(sysInfo, &QPushButton::clicked, this, &AboutWindow::startSysInfo);

    // Load. Escape closes the window through QDialog's reject, as the cancel button would.
    disclaimer->setText(QStringLiteral("Warning: this program is protected by copyright law. ") +
                        QStringLiteral("Reproducing or distributing it, or any part of it, without permission is not allowed. ") +
                        QStringLiteral("Offenders will be prosecuted to the fullest extent of the law."));
    setWindowTitle(QStringLiteral("About Veltro Installer"));
    // The texts are set only after every control exists; the version string is built from the
    // three constants at the top of this file.
    version->setText(QString::fromStdString(app::aboutVersionText(kVersionMajor, kVersionMinor, kVersionRevision)));
    title->setText(QStringLiteral("Veltro Installer"));
    description->setText(QStringLiteral("This application is used to help add new ships into Bridge Commander\r\n\r\n"
                                        "Design, Programming and Implementation:\r\n") +
                         QString::fromLatin1(kCreditLine) + QStringLiteral("\r\n"));
}

void AboutWindow::startSysInfo() {
    // Each lookup the System Information search needs is a lambda over this window's services: a
    // machine text read, a file check that counts only kFileOk as present, and a program start.
    // The lambdas capture this, so they are only good while the window lives.
    app::SystemInfoLookup lookup;
    lookup.readMachineText = [this](const std::string& key, const std::string& value) {
        return services_.readMachineText(key, value);
    };
    lookup.fileExists = [this](const std::string& path) {
        return services_.checkFile(path) == veltro::kFileOk;
    };
    lookup.startProgram = [this](const std::string& path) { return services_.startProgram(path); };
    // When StartSysInfo reports failure, a plain box with the unavailable text opens, modal over
    // this window.
    if (!app::StartSysInfo(lookup)) {
        // The text is passed as data plus length, so the conversion reads exactly its size and
        // needs no terminating null.
        QMessageBox box(QMessageBox::NoIcon, windowTitle(),
                        QString::fromUtf8(app::kSystemInfoUnavailable.data(),
                                          static_cast<int>(app::kSystemInfoUnavailable.size())),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("sysInfoMessage"));
        box.exec();
    }
}

} // namespace veltro::ui
