#pragma once

#include "app/ShellServices.h"
#include "effects/DisplayPanel.h"
#include "effects/HoverHighlight.h"
#include "effects/Skins.h"

#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace veltro::ui {

// A picture file the program built as "folder\Gfx\Name.bmp"; null when missing or unreadable.
QPixmap loadPictureFile(const std::string& windowsStylePath);
// The control takes the size of the picture, each of its pixels 15 twips.
void resizeToPicture(QWidget* control, const QPixmap& picture);

// What the LCARS screens (main menu, options, installer) share: a borderless child of the main
// window laid out in twips, image controls that take their pictures from the skin files, caption
// labels over button faces that light up under the pointer, a looping display panel, and clicks
// on plain labels.
class ScreenFrame : public QWidget, public effects::SkinTarget {
    Q_OBJECT
public:
    ScreenFrame(QWidget* parent, app::ShellServices& services, std::string programFolder);

    app::ShellServices& services() { return services_; }
    const std::string& programFolder() const { return programFolder_; }
    std::string sfxPath(const char* file) const { return programFolder_ + "\\Sfx\\" + file; }
    void playSfx(const char* file, std::uint32_t flags);

    void setTwipsGeometry(double left, double top, double width, double height);

    // An image control; `index` -1 for a single control, else its index in a control array.
    QLabel* addImage(const QString& name, int index, double left, double top, double width,
                     double height, bool stretched);
    // A black picture box whose picture is stretched to it (the display panels); with width or
    // height 0 the box takes the size of each picture it shows instead.
    QLabel* addPictureBox(const QString& name, double left, double top, double width, double height);
    // A label: width or height 0 sizes it to its text.
    QLabel* addLabel(const QString& name, const QString& text, double left, double top,
                     double width, double height, const QFont& font, QColor colour,
                     Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);
    QLabel* control(const QString& name, int index = -1) const;

    static void setTextColour(QWidget* widget, QColor colour);
    // Background and text colours of a list, panel or check box, in every state.
    static void paintControl(QWidget* widget, QColor background, QColor text);
    // Load steps and the like: a step that fails is dropped without a word and the next one runs.
    template <typename Step>
    static void continueOnError(Step&& run) {
        try {
            run();
        } catch (...) {
        }
    }
    static QColor textColour(const QWidget* widget);

    // SkinTarget: raises when the screen has no such control or the file cannot be read.
    void loadPicture(std::string_view control, int index, const std::string& path,
                     bool stretched) override;

    // Buttons that light up: faces and captions by button index, and the backdrop that ends it.
    void setUpHover(effects::HoverStyle style, std::vector<int> buttons,
                    std::string_view normalFace, std::string_view litFace,
                    std::uint32_t beepFlags);
    // A button whose faces are not the screen's own names them here.
    void bindHoverButton(int button, QLabel* face, QLabel* caption, std::string_view normalFace = {},
                         std::string_view litFace = {});
    void bindHoverBackdrop(QWidget* backdrop);
    effects::HoverHighlight& hover() { return *hover_; }
    void pointerOverButton(int button);
    void pointerOverBackdrop();

    // The looping picture panel; `panel` shows the frames.
    void setUpPanel(const effects::PanelFrames& frames, QLabel* panel);
    effects::DisplayPanel* panel() { return panel_.get(); }
    QTimer* videoFxTimer() { return &videoFxTimer_; }
    void startPanel(bool videoFX);
    // One VideoFX_Timer tick; a panel that stops also stops its timer.
    void videoFxTick();

    // Plain labels and images answer clicks.
    void onClick(QWidget* widget, std::function<void()> action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HoverButton {
        QLabel* face = nullptr;
        QLabel* caption = nullptr;
        std::string normalFace, litFace;   // empty: the screen's
    };
    void applyHover(const effects::HoverHighlight::Outcome& outcome);

    app::ShellServices& services_;
    std::string programFolder_;
    std::map<std::pair<QString, int>, QLabel*> controls_;
    std::map<std::pair<QString, int>, bool> stretched_;

    std::unique_ptr<effects::HoverHighlight> hover_;
    std::map<int, HoverButton> hoverButtons_;
    std::map<QObject*, int> hoverTargets_;   // face or caption -> button index
    QObject* backdrop_ = nullptr;
    int enteredButton_ = -1;  // the button whose face or caption the pointer entered last, or -1
    std::string normalFace_, litFace_;
    std::uint32_t beepFlags_ = 0;

    std::unique_ptr<effects::DisplayPanel> panel_;
    QLabel* panelLabel_ = nullptr;
    QTimer videoFxTimer_;

    std::map<QObject*, std::function<void()>> clicks_;
};

} // namespace veltro::ui
