#pragma once

#include <QFont>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <unordered_map>
#include <vector>

class QWidget;

namespace veltro::ui {

// Shows a panel drawn for one size at any other, keeping its shape: every widget inside it keeps
// the place, size and font it was given for the panel's own size (its design), and is shown at
// those times the scale, the panel's screens centred in the room they have. A widget that a
// screen's own code places or gives a font later takes that as its new design, so screens go on
// placing their controls as they were drawn. At scale 1 nothing moves.
class PanelScale : public QObject {
public:
    // `panel` holds the screens; `designSize` is the size they were drawn for.
    PanelScale(QWidget* panel, QSize designSize);

    // Scales the design to fit `room` (the panel's size), centred.
    void fitInto(QSize room);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Design {
        QRect place;
        QFont font;
        QRect shownPlace;  // what this scale last made of them
        QFont shownFont;
        bool placeChanged = false;  // by the screen's code, since
        bool fontChanged = false;
    };
    void follow(QWidget* widget);
    void show(QWidget* widget, Design& design);
    void takeNewDesigns();
    void takeDesignsAsShown();
    bool drawnSize() const;
    std::vector<QWidget*> followed() const;

    QWidget* panel_;
    QSize designSize_;
    double scale_ = 1.0;
    QPoint offset_;
    bool applying_ = false;
    bool takingScheduled_ = false;
    std::unordered_map<QWidget*, Design> designs_;
};

} // namespace veltro::ui
