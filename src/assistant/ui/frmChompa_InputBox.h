#pragma once

#include "assistant/ChompaState.h"
#include "assistant/ui/ChompaPictures.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <string>

namespace veltro::ui {

// frmChompa_InputBox: the borderless box in which the user answers the assistant's questions.
// It closes only through an answer button.
class frmChompa_InputBox : public QWidget {
    Q_OBJECT
public:
    // Over `owner` (the main window): it stays in front of it, never under it.
    explicit frmChompa_InputBox(const ChompaPictures& pictures, QWidget* owner = nullptr);

    // plainBackground: the main window's colour, used when the assistant is off.
    void showState(const assistant::InputBoxState& state, const QColor& plainBackground);

    QLabel* lblInput() const { return label_; }
    QPushButton* cmdYes() const { return yes_; }
    QPushButton* cmdNo() const { return no_; }
    QPushButton* cmdAll() const { return all_; }

    // An answer button was pressed: "Yes", "No" or "All".
    std::function<void(const std::string&)> onAnswer;
    void closeQuietly();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    const ChompaPictures& pictures_;
    QLabel* label_;
    QPushButton* yes_;
    QPushButton* no_;
    QPushButton* all_;
    bool allowClose_ = false;
};

} // namespace veltro::ui
