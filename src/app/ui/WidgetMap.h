#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace veltro::ui {

// Where each named widget of the program stands on the screen, with its text, kept in a file
// while the program runs: a script that drives the program with a real mouse and keyboard
// (scripts/walkthrough) reads it to know where to click, as a player looks before clicking.
// Only a start with VELTRO_WIDGET_MAP set makes one (mapFromEnvironment).
//
// One line a widget that can be seen, its fields separated by tabs: what it is ("window",
// "widget" or "item", a row of a list), its object name (a row: its list's), the left, top,
// width and height on the screen of what can be seen of it, its text (a window: its title), and
// its state, words separated by spaces: "active" (a window), "selected" (a row), "disabled",
// "focused" (a widget).
class WidgetMap : public QObject {
public:
    explicit WidgetMap(QString file, QObject* parent = nullptr);

    // The map the environment asks for, or none.
    static WidgetMap* mapFromEnvironment(QObject* parent);

    // The map as it stands now.
    static QString describe();

private:
    void refresh();

    QString file_;
    QString written_;
    QTimer timer_;
};

} // namespace veltro::ui
