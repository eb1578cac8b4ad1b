/*
 * Builds a modal-style dialog that lists the run's logged messages, one log line each and oldest
 * first. The text is scrolled to the end so the newest lines show. When the log has a backing
 * file, a selectable label names it. One Close button rejects the dialog.
 */
#include "app/ui/MessagesWindow.h"

#include "platform/NativePath.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace veltro::ui {

MessagesWindow::MessagesWindow(const assistant::MessageLog& log, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMessages"));
    setWindowTitle(QStringLiteral("Messages of this session"));
    resize(640, 420);
    auto* layout = new QVBoxLayout(this);

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("txtMessages"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QString all;
    // Each message becomes one line through assistant::logLine, ended by a newline, so the text
    // keeps the log's order.
    for (const assistant::LoggedMessage& message : log.messages()) all += QString::fromStdString(assistant::logLine(message)) + '\n';
    // An empty log gives an empty string, which shows the placeholder sentence instead.
    text_->setPlainText(all.isEmpty() ? QStringLiteral("Nothing has been said yet.") : all);
    // Scrolled to the bottom so the newest lines are in view first.
    text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
    layout->addWidget(text_);

    // The file label appears only when the log names a file.
    if (!log.file().empty()) {
        auto* file = new QLabel(QStringLiteral("Also kept in ") + QString::fromStdString(utf8PathText(log.file())), this);
        file->setObjectName(QStringLiteral("lblLogFile"));
        file->setTextInteractionFlags(Qt::TextSelectableByMouse);
        file->setWordWrap(true);
        layout->addWidget(file);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close is the box's reject role, so it closes the dialog as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace veltro::ui
