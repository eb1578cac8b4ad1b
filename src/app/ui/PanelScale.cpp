#include "app/ui/PanelScale.h"

#include <QChildEvent>
#include <QEvent>
#include <QLayout>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace veltro::ui {

PanelScale::PanelScale(QWidget* panel, QSize designSize) : QObject(panel), panel_(panel), designSize_(designSize) {
    panel_->installEventFilter(this);
    for (QWidget* child : panel_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) follow(child);
}

void PanelScale::fitInto(QSize room) {
    const double scale = std::min(static_cast<double>(room.width()) / designSize_.width(),
                                  static_cast<double>(room.height()) / designSize_.height());
    const QPoint offset((room.width() - static_cast<int>(std::lround(designSize_.width() * scale))) / 2,
                        (room.height() - static_cast<int>(std::lround(designSize_.height() * scale))) / 2);
    if (scale == scale_ && offset == offset_) return;
    // What the screens placed since is their design, to be scaled too. At the drawn size nothing
    // was followed: what stands there is the design.
    if (drawnSize()) {
        takeDesignsAsShown();
    } else {
        takeNewDesigns();
    }
    scale_ = scale;
    offset_ = offset;
    // Showing a widget anew may make or end others: the map is not walked while it changes.
    for (QWidget* widget : followed()) {
        if (const auto found = designs_.find(widget); found != designs_.end()) show(widget, found->second);
    }
}

bool PanelScale::drawnSize() const { return scale_ == 1.0 && offset_.isNull(); }

void PanelScale::takeDesignsAsShown() {
    for (auto& [widget, design] : designs_) {
        design.place = design.shownPlace = widget->geometry();
        design.font = design.shownFont = widget->font();
        design.placeChanged = design.fontChanged = false;
    }
}

std::vector<QWidget*> PanelScale::followed() const {
    std::vector<QWidget*> widgets;
    widgets.reserve(designs_.size());
    for (const auto& [widget, design] : designs_) widgets.push_back(widget);
    return widgets;
}

// A widget and everything inside it, from now on. Followed as soon as it is made, its design
// comes with its first placing and font (below).
void PanelScale::follow(QWidget* widget) {
    if (designs_.count(widget) || widget->isWindow()) return;
    // Widgets a layout places (a list's scroll bars, a combo box's parts) follow their parent.
    if (widget->parentWidget() && widget->parentWidget()->layout()) return;
    // A widget made inside a scaled one inherits the scaled font: its design is its parent's.
    const auto parent = widget->parentWidget() ? designs_.find(widget->parentWidget()) : designs_.end();
    const QFont drawnFont = !widget->testAttribute(Qt::WA_SetFont) && parent != designs_.end() ? parent->second.font : widget->font();
    Design& design = designs_[widget];
    design.place = design.shownPlace = widget->geometry();
    design.font = drawnFont;
    design.shownFont = widget->font();
    widget->installEventFilter(this);
    connect(widget, &QObject::destroyed, this, [this, widget] { designs_.erase(widget); });
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) follow(child);
    if (!drawnSize()) show(widget, design);
}

void PanelScale::show(QWidget* widget, Design& design) {
    const QPoint shift = widget->parentWidget() == panel_ ? offset_ : QPoint();
    const auto scaled = [this](int value) { return static_cast<int>(std::lround(value * scale_)); };
    design.shownPlace = QRect(shift.x() + scaled(design.place.x()), shift.y() + scaled(design.place.y()),
                              scaled(design.place.width()), scaled(design.place.height()));
    design.shownFont = design.font;
    if (design.font.pointSizeF() > 0) {
        design.shownFont.setPointSizeF(design.font.pointSizeF() * scale_);
    } else if (design.font.pixelSize() > 0) {
        design.shownFont.setPixelSize(std::max(1, scaled(design.font.pixelSize())));
    }
    applying_ = true;
    widget->setGeometry(design.shownPlace);
    // Fonts are left to inherit as they were drawn to, until the scale changes them.
    if (scale_ != 1.0 || widget->testAttribute(Qt::WA_SetFont)) widget->setFont(design.shownFont);
    applying_ = false;
}

bool PanelScale::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()); child && child->parent() == watched) {
            follow(child);
        }
        return false;
    }
    // At the drawn size the screens' own placing is all there is: nothing to follow, on every
    // move of every animated control.
    if (applying_ || drawnSize()) return false;
    const auto type = event->type();
    if (type != QEvent::Move && type != QEvent::Resize && type != QEvent::FontChange) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto found = widget ? designs_.find(widget) : designs_.end();
    if (found == designs_.end()) return false;
    // Looked at once the screen's code is done: a setGeometry sends a move and a resize, and a
    // widget shown for the first time gets the moves it missed while hidden.
    (type == QEvent::FontChange ? found->second.fontChanged : found->second.placeChanged) = true;
    if (!takingScheduled_) {
        takingScheduled_ = true;
        QTimer::singleShot(0, this, [this] { takeNewDesigns(); });
    }
    return false;
}

// What the screens' code placed differently from what this scale showed is their new design, at
// the panel's own size.
void PanelScale::takeNewDesigns() {
    takingScheduled_ = false;
    for (QWidget* widget : followed()) {
        const auto found = designs_.find(widget);
        if (found == designs_.end()) continue;
        Design& design = found->second;
        if (!design.placeChanged && !design.fontChanged) continue;
        bool changed = false;
        if (design.placeChanged) {
            const QRect now = widget->geometry();
            if (now.topLeft() != design.shownPlace.topLeft()) {
                design.place.moveTopLeft(now.topLeft());
                changed = true;
            }
            if (now.size() != design.shownPlace.size()) {
                design.place.setSize(now.size());
                changed = true;
            }
        }
        if (design.fontChanged && widget->font() != design.shownFont) {
            // A font made from the one shown (made bold, say) keeps the drawn size.
            const QFont now = widget->font();
            const qreal drawnPoints = design.font.pointSizeF();
            const bool sameSizeAsShown = now.pointSizeF() > 0 && now.pointSizeF() == design.shownFont.pointSizeF();
            design.font = now;
            if (sameSizeAsShown && drawnPoints > 0) design.font.setPointSizeF(drawnPoints);
            changed = true;
        }
        design.placeChanged = design.fontChanged = false;
        if (changed) show(widget, design);
    }
}

} // namespace veltro::ui
