#include "app/ui/WidgetMap.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSaveFile>
#include <QWidget>

namespace veltro::ui {
namespace {

// Line breaks and tabs in a text would break its line of the map.
QString oneLine(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text.replace(QLatin1Char('\t'), QLatin1Char(' '));
}

QString textOf(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->currentText();
    return {};
}

QString line(const char* kind, const QString& name, const QRect& place, const QString& text, const QStringList& state = {}) {
    return QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\n")
        .arg(QLatin1String(kind), name)
        .arg(place.x())
        .arg(place.y())
        .arg(place.width())
        .arg(place.height())
        .arg(oneLine(text), state.join(QLatin1Char(' ')));
}

QStringList stateOf(const QWidget* widget) {
    QStringList state;
    if (!widget->isEnabled()) state << QStringLiteral("disabled");
    if (widget->hasFocus()) state << QStringLiteral("focused");
    return state;
}

// What can be seen of `local` (in the widget's own coordinates) on the screen: the part inside
// every one of its parents, which clip it (a screen that is still unrolling hides its lower part).
QRect seenOnScreen(const QWidget* widget, const QRect& local) {
    const QWidget* window = widget->window();
    QRect seen(widget->mapTo(window, local.topLeft()), local.size());
    for (const QWidget* parent = widget->parentWidget(); parent && parent != window; parent = parent->parentWidget()) {
        seen &= QRect(parent->mapTo(window, QPoint(0, 0)), parent->size());
    }
    seen &= window->rect();
    return seen.isEmpty() ? QRect() : QRect(window->mapToGlobal(seen.topLeft()), seen.size());
}

void describeList(const QListWidget* list, QString& out) {
    for (int row = 0; row < list->count(); ++row) {
        const QRect place = seenOnScreen(list->viewport(), list->visualItemRect(list->item(row)).intersected(list->viewport()->rect()));
        if (place.isEmpty()) continue;
        out += line("item", list->objectName(), place, list->item(row)->text(),
                    list->item(row)->isSelected() ? QStringList{QStringLiteral("selected")} : QStringList{});
    }
}

} // namespace

WidgetMap::WidgetMap(QString file, QObject* parent) : QObject(parent), file_(std::move(file)) {
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, &WidgetMap::refresh);
    timer_.start();
}

WidgetMap* WidgetMap::mapFromEnvironment(QObject* parent) {
    const QString file = qEnvironmentVariable("VELTRO_WIDGET_MAP");
    return file.isEmpty() ? nullptr : new WidgetMap(file, parent);
}

QString WidgetMap::describe() {
    QString out;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        out += line("window", window->objectName(), window->frameGeometry(), window->windowTitle(),
                    window->isActiveWindow() ? QStringList{QStringLiteral("active")} : QStringList{});
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            // A window inside (a message box) has its own line and its own widgets.
            if (widget->objectName().isEmpty() || !widget->isVisible() || widget->isWindow()) continue;
            // Only what can be seen of it: a screen that is still unrolling hides part of it.
            const QRect seen = seenOnScreen(widget, widget->rect());
            if (seen.isEmpty()) continue;
            out += line("widget", widget->objectName(), seen, textOf(widget), stateOf(widget));
            if (const auto* list = qobject_cast<const QListWidget*>(widget)) describeList(list, out);
        }
    }
    return out;
}

void WidgetMap::refresh() {
    const QString now = describe();
    if (now == written_) return;
    QSaveFile file(file_);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(now.toUtf8());
    if (file.commit()) written_ = now;
}

} // namespace veltro::ui
