#pragma once

#include "assistant/MessageLog.h"

#include <QDialog>

class QPlainTextEdit;

namespace veltro::ui {

// Every message and question of this run, oldest first, to read again after the bubble or box
// that showed it is gone; it names the file that holds the same, for a bug report.
class MessagesWindow : public QDialog {
    Q_OBJECT
public:
    MessagesWindow(const assistant::MessageLog& log, QWidget* parent = nullptr);

    QPlainTextEdit* txtMessages() const { return text_; }

private:
    QPlainTextEdit* text_;
};

} // namespace veltro::ui
