#pragma once

#include "assistant/ChompaState.h"
#include "assistant/ui/ChompaPictures.h"

#include <QLabel>
#include <QScrollArea>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace veltro::ui {

// Chompa_Helper, the figure control: shows the frame the core chose.
class Chompa_Animation_Control : public QWidget {
    Q_OBJECT
public:
    Chompa_Animation_Control(const ChompaPictures& pictures, QWidget* parent);
    void setPicture(assistant::FigurePicture picture);
    assistant::FigurePicture picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ChompaPictures& pictures_;
    assistant::FigurePicture picture_;
};

// frmChompa_Helper: the small tool window the figure lives in, with the speech bubble, its dots,
// the stop button and the message label.
class frmChompa_Helper : public QWidget {
    Q_OBJECT
public:
    explicit frmChompa_Helper(const ChompaPictures& pictures);

    // Draws what the core says the window shows; geometry goes through the shell.
    void showState(const assistant::HelperWindowState& state);

    QLabel* lblChompa_Label() const { return label_; }
    QPushButton* cmdStop_Talk() const { return stopButton_; }
    Chompa_Animation_Control* Chompa_Helper() const { return figure_; }
    bool bubbleVisible() const { return bubbleVisible_; }

    // The user closed the window with its title-bar button.
    std::function<void()> onUserClose;
    // Closes without reporting a user close: the core already knows.
    void closeQuietly();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    const ChompaPictures& pictures_;
    void fitBubbleText();

    QScrollArea* bubbleText_;
    QLabel* label_;  // in bubbleText_
    QPushButton* stopButton_;
    Chompa_Animation_Control* figure_;
    bool bubbleVisible_ = false;
    int stopIcon_ = 0;
    bool closingQuietly_ = false;
};

} // namespace veltro::ui
