/*
 * Builds the machinery the LCARS screens share on a QWidget. Controls are created at twip
 * positions and recorded by name and index, so skin loading can find them. Palettes are set in all
 * three colour groups, so a disabled screen keeps its look. A single event filter on hover faces,
 * captions, the backdrop and click targets turns mouse moves, enters, leaves and left-button
 * releases into hover changes and click actions. HoverHighlight outcomes swap face pictures,
 * recolour captions and beep, and the display panel advances on a 50 ms timer until it stops.
 */
#include "app/ui/ScreenFrame.h"

#include "app/ui/Twips.h"
#include "effects/SoundFlags.h"
#include "platform/NativePath.h"

#include <QEvent>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace veltro::ui {

QPixmap loadPictureFile(const std::string& windowsStylePath) {
    QImageReader reader(QString::fromStdString(nativePath(windowsStylePath).string()));
    // Reading by content lets a file load even when its extension does not match its format. A
    // failed read gives a null image, and so a null pixmap.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

namespace {

// An image control. Its picture keeps its colours while the screen is disabled: a screen that
// waits for another one stops taking input but does not change its look.
class PictureLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // Set when the box was created with a zero width or height; each new picture then resizes the
    // label.
    bool sizesToPicture = false;

    void showPicture(const QPixmap& picture) {
        setPixmap(picture);
        if (sizesToPicture) resizeToPicture(this, picture);
    }

protected:
    // Draws the pixmap stretched over the whole rect, bypassing QLabel's greyed rendering when
    // disabled. Without a picture, the label paints as usual.
    void paintEvent(QPaintEvent* event) override {
        const QPixmap picture = pixmap();
        if (picture.isNull()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.drawPixmap(rect(), picture);
    }
};

} // namespace

void resizeToPicture(QWidget* control, const QPixmap& picture) {
    // For example, a 32 x 20 picture becomes 480 x 300 twips, which px turns into the widget size.
    control->resize(px(picture.width() * 15.0), px(picture.height() * 15.0));
}

ScreenFrame::ScreenFrame(QWidget* parent, app::ShellServices& services, std::string programFolder)
    : QWidget(parent), services_(services), programFolder_(std::move(programFolder)) {
    // The frame deletes itself when closed, so no pointer to it may be used after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    // The panel timer fires every 50 ms; a coarse timer accepts a little slack.
    videoFxTimer_.setInterval(50);
    videoFxTimer_.setTimerType(Qt::CoarseTimer);
}

void ScreenFrame::playSfx(const char* file, std::uint32_t flags) {
    services_.playSfx(sfxPath(file), flags | effects::SND_FILENAME);
}

void ScreenFrame::setTwipsGeometry(double left, double top, double width, double height) {
    setGeometry(twipsRect(left, top, width, height));
}

QLabel* ScreenFrame::addImage(const QString& name, int index, double left, double top,
                              double width, double height, bool stretched) {
    auto* image = new PictureLabel(this);
    // Array members get their index appended to the object name, so Face with index 2 becomes
    // Face2. Single controls, with index -1, keep the bare name.
    image->setObjectName(index < 0 ? name : name + QString::number(index));
    image->setGeometry(twipsRect(left, top, width, height));
    image->setScaledContents(true);
    image->setMouseTracking(true);
    // Registered under the (name, index) pair that control() and loadPicture look up. The stretch
    // flag goes into a parallel map.
    controls_[{name, index}] = image;
    stretched_[{name, index}] = stretched;
    return image;
}

QLabel* ScreenFrame::addPictureBox(const QString& name, double left, double top, double width,
                                   double height) {
    auto* box = new PictureLabel(this);
    box->setObjectName(name);
    // A zero or negative width or height makes the box follow each picture's size; negatives are
    // clamped to 0 for the first geometry. The box is not added to controls_, so control() cannot
    // find it.
    box->sizesToPicture = width <= 0 || height <= 0;
    box->setGeometry(twipsRect(left, top, std::max(width, 0.0), std::max(height, 0.0)));
    box->setAutoFillBackground(true);
    QPalette black = box->palette();
    // The window colour is black in every group, so the box stays black while disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        black.setColor(group, QPalette::Window, Qt::black);
    box->setPalette(black);
    return box;
}

QLabel* ScreenFrame::addLabel(const QString& name, const QString& text, double left, double top,
                              double width, double height, const QFont& font, QColor colour,
                              Qt::Alignment alignment) {
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setFont(font);
    label->setAlignment(alignment);
    label->setMouseTracking(true);
    setTextColour(label, colour);
    // With no size, the label is placed at the converted position and then sized to its text.
    if (width <= 0 || height <= 0) {
        label->move(px(left), px(top));
        label->adjustSize();
    } else {
        label->setGeometry(twipsRect(left, top, width, height));
    }
    // Labels are always registered with index -1.
    controls_[{name, -1}] = label;
    return label;
}

QLabel* ScreenFrame::control(const QString& name, int index) const {
    const auto it = controls_.find({name, index});
    // An unknown name or index gives nullptr, without inserting an entry.
    return it == controls_.end() ? nullptr : it->second;
}

void ScreenFrame::setTextColour(QWidget* widget, QColor colour) {
    QPalette palette = widget->palette();
    // A disabled screen keeps its look: only the input stops.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::Text, colour);
        palette.setColor(group, QPalette::ButtonText, colour);
    }
    widget->setPalette(palette);
}

// Sets every colour role that a list, panel or check box paints with, in all three groups.
// Background filling is turned on so the Window colour shows.
void ScreenFrame::paintControl(QWidget* widget, QColor background, QColor text) {
    QPalette palette = widget->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, background);
        palette.setColor(group, QPalette::Window, background);
        palette.setColor(group, QPalette::Button, background);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::ButtonText, text);
        // A selection is a block of the control's own colour, as an LCARS panel lights one.
        palette.setColor(group, QPalette::Highlight, text);
        palette.setColor(group, QPalette::HighlightedText, background);
    }
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QColor ScreenFrame::textColour(const QWidget* widget) {
    // Reads the Active group. setTextColour writes the same colour to all groups, so for widgets
    // coloured through it, any group would give the same answer.
    return widget->palette().color(QPalette::Active, QPalette::WindowText);
}

void ScreenFrame::loadPicture(std::string_view controlName, int index, const std::string& path,
                              bool stretched) {
    // The view is converted with its explicit length, since it need not be null-terminated.
    QLabel* image = control(QString::fromUtf8(controlName.data(), static_cast<int>(controlName.size())), index);
    if (image == nullptr) throw std::out_of_range("the screen has no such control");
    const QPixmap picture = loadPictureFile(path);
    if (picture.isNull()) throw std::runtime_error("the picture cannot be loaded");
    // Unlike PictureLabel::showPicture, this ignores sizesToPicture; the size follows only the
    // `stretched` argument.
    image->setPixmap(picture);
    // An image that does not stretch takes the size of its picture.
    if (!stretched) resizeToPicture(image, picture);
}

void ScreenFrame::setUpHover(effects::HoverStyle style, std::vector<int> buttons,
                             std::string_view normalFace, std::string_view litFace,
                             std::uint32_t beepFlags) {
    // Replaces any earlier hover state. The default face names apply to every button bound without
    // names of its own.
    hover_ = std::make_unique<effects::HoverHighlight>(style, std::move(buttons));
    normalFace_ = std::string(normalFace);
    litFace_ = std::string(litFace);
    beepFlags_ = beepFlags;
}

void ScreenFrame::bindHoverButton(int button, QLabel* face, QLabel* caption, std::string_view normalFace,
                                  std::string_view litFace) {
    // Binding a button again overwrites its entry. A null face or caption is kept in the entry but
    // gets no event filter.
    hoverButtons_[button] = HoverButton{face, caption, std::string(normalFace), std::string(litFace)};
    for (QLabel* widget : {face, caption}) {
        if (widget == nullptr) continue;
        widget->setMouseTracking(true);
        widget->installEventFilter(this);
        // Face and caption map to the same index, so moving over either one lights that button.
        hoverTargets_[widget] = button;
    }
}

void ScreenFrame::bindHoverBackdrop(QWidget* backdrop) {
    backdrop->setMouseTracking(true);
    backdrop->installEventFilter(this);
    backdrop_ = backdrop;
}

void ScreenFrame::pointerOverButton(int button) {
    // Before setUpHover this does nothing, and so does pointerOverBackdrop.
    if (hover_) applyHover(hover_->pointerOverButton(button));
}

void ScreenFrame::pointerOverBackdrop() {
    if (hover_) applyHover(hover_->pointerOverBackdrop());
}

void ScreenFrame::applyHover(const effects::HoverHighlight::Outcome& outcome) {
    for (const auto& change : outcome.changes) {
        const auto it = hoverButtons_.find(change.button);
        // Changes for buttons that were never bound are skipped.
        if (it == hoverButtons_.end()) continue;
        if (change.faceChanged && it->second.face != nullptr) {
            // A face that fails to load keeps the picture it has.
            const HoverButton& button = it->second;
            // A button's own face name wins, and an empty one falls back to the screen-wide name
            // from setUpHover.
            const std::string& file = change.faceLit ? (button.litFace.empty() ? litFace_ : button.litFace)
                                                     : (button.normalFace.empty() ? normalFace_ : button.normalFace);
            const QPixmap face = loadPictureFile(effects::skinPath(programFolder_, file));
            if (!face.isNull()) it->second.face->setPixmap(face);
        }
        // The caption is recoloured on every change, whether or not its face changed.
        if (it->second.caption != nullptr) setTextColour(it->second.caption, rgb(change.caption));
    }
    // The beep uses the flags given to setUpHover, and playSfx adds SND_FILENAME to them.
    if (outcome.beep) playSfx("OverBeep.wav", beepFlags_);
}

void ScreenFrame::setUpPanel(const effects::PanelFrames& frames, QLabel* panel) {
    panelLabel_ = panel;
    // The panel gets a loader that returns false when a frame cannot be read, and a callback that
    // stores VideoFX as off with forThisRun false.
    panel_ = std::make_unique<effects::DisplayPanel>(
        frames, programFolder_,
        [this](const std::string& path) {
            const QPixmap frame = loadPictureFile(path);
            if (frame.isNull()) return false;
            // Picture boxes go through showPicture so that a size-following box resizes; any other
            // label just takes the pixmap.
            if (auto* box = dynamic_cast<PictureLabel*>(panelLabel_)) box->showPicture(frame);
            else panelLabel_->setPixmap(frame);
            return true;
        },
        [this] { services_.storeSwitch(app::Switch::VideoFX, false, false); });
    // The timer drives videoFxTick, and startPanel decides whether it runs.
    connect(&videoFxTimer_, &QTimer::timeout, this, &ScreenFrame::videoFxTick);
}

void ScreenFrame::startPanel(bool videoFX) {
    if (!panel_) return;
    panel_->start(videoFX);
    // After starting, the timer runs only if the panel then reports running.
    if (panel_->running()) videoFxTimer_.start();
    else videoFxTimer_.stop();
}

void ScreenFrame::videoFxTick() {
    if (!panel_) return;
    panel_->tick();
    // Once the panel stops itself, the timer stays stopped until startPanel runs again.
    if (!panel_->running()) videoFxTimer_.stop();
}

void ScreenFrame::onClick(QWidget* widget, std::function<void()> action) {
    widget->installEventFilter(this);
    // Each widget has one action, and a later onClick replaces it.
    clicks_[widget] = std::move(action);
}

bool ScreenFrame::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove:
        // Moves over the backdrop end any hover, while moves over a bound face or caption light
        // its button.
        if (watched == backdrop_) {
            pointerOverBackdrop();
        } else if (const auto it = hoverTargets_.find(watched); it != hoverTargets_.end()) {
            pointerOverButton(it->second);
        }
        break;
    case QEvent::Enter:
        // Records the entered button so that the deferred Leave check can tell the pointer landed
        // on a button.
        if (const auto it = hoverTargets_.find(watched); it != hoverTargets_.end()) enteredButton_ = it->second;
        break;
    case QEvent::Leave:
        // Off a button and onto no button (another widget, or out of the window): the light goes
        // out, as it does over the backdrop, so no button stays lit once the pointer has left it.
        // The system sends the next widget's Enter right after this Leave: the look comes then.
        if (hoverTargets_.count(watched) != 0) {
            enteredButton_ = -1;
            // Deferred with a zero timeout so the following Enter is handled first. For example,
            // moving from a face onto its own caption sets enteredButton_ back to that index
            // before the check, so nothing goes dark.
            QTimer::singleShot(0, this, [this] {
                if (enteredButton_ < 0) pointerOverBackdrop();
            });
        }
        break;
    case QEvent::MouseButtonRelease: {
        const auto it = clicks_.find(watched);
        auto* widget = qobject_cast<QWidget*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A click counts only for a registered, enabled widget, with the left button, released
        // inside the widget's rect. Dragging off before release therefore cancels it.
        if (it != clicks_.end() && widget != nullptr && widget->isEnabled() &&
            mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
            // Copy first: the action may close this screen.
            auto action = it->second;
            action();
            // Returning true consumes the release, so the widget does not also handle it.
            return true;
        }
        break;
    }
    default:
        break;
    }
    // All other events, and releases that do not count as clicks, go on to the base filter.
    return QWidget::eventFilter(watched, event);
}

} // namespace veltro::ui
