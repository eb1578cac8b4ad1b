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

QString line(const char* kind, const QString& name, const QRect& place, const QString& text) {
    return QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\n")
        .arg(QLatin1String(kind), name)
        .arg(place.x())
        .arg(place.y())
        .arg(place.width())
        .arg(place.height())
        .arg(oneLine(text));
}

QRect onScreen(const QWidget* widget, const QRect& local) {
    return QRect(widget->mapToGlobal(local.topLeft()), local.size());
}

void describeList(const QListWidget* list, QString& out) {
    const QRect shown = list->viewport()->rect();
    for (int row = 0; row < list->count(); ++row) {
        const QRect place = list->visualItemRect(list->item(row));
        if (!place.intersects(shown)) continue;
        out += line("item", list->objectName(), onScreen(list->viewport(), place), list->item(row)->text());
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
        out += line("window", window->objectName(), window->frameGeometry(), window->windowTitle());
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (widget->objectName().isEmpty() || !widget->isVisible()) continue;
            out += line("widget", widget->objectName(), onScreen(widget, widget->rect()), textOf(widget));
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
