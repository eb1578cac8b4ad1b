/*
 * A frameless, application-modal tool window that asks the user a question and reports the chosen
 * answer through onAnswer as "Yes", "No" or "All". The constructor builds the label and three
 * answer buttons, all disabled. showState then sets the background, the question, the two- or
 * three-button layout, the button pictures and whether the buttons are enabled. Enter and Escape
 * press Yes and No only while those buttons are enabled. closeEvent refuses every close except one
 * made through closeQuietly, which lifts that guard only for the length of its close() call.
 */
#include "assistant/ui/frmChompa_InputBox.h"

#include "assistant/ui/AssistantGeometry.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>

namespace veltro::ui {
namespace {

const QColor kBoxColour(0x80, 0x00, 0x80);
const QColor kFrameBorder(0xFF, 0xC0, 0x80);
const QColor kTextColour(0x80, 0x80, 0xFF);

QFont franklinFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Franklin Gothic Medium"), QStringLiteral("Liberation Sans")});
    font.setPointSizeF(9.75);
    font.setBold(true);
    font.setItalic(true);
    return font;
}

// Each answer button starts disabled, so nothing can be answered until showState enables it; the
// pressed style swaps the outset border for an inset one to look pushed in.
QPushButton* answerButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFont(franklinFont());
    button->setEnabled(false);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #8080FF; color: black; border: 2px outset #B0B0FF; }"
        "QPushButton:disabled { color: #505090; }"
        "QPushButton:pressed { border-style: inset; }"));
    return button;
}

} // namespace

frmChompa_InputBox::frmChompa_InputBox(const ChompaPictures& pictures, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), pictures_(pictures) {
    setObjectName(QStringLiteral("frmChompa_InputBox"));
    setWindowModality(Qt::ApplicationModal);
    setAutoFillBackground(true);
    QPalette purple = palette();
    purple.setColor(QPalette::Window, kBoxColour);
    setPalette(purple);
    setFont(franklinFont());

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("lblInput"));
    label_->setGeometry(twipsToPixels(240, 240, 3015, 855));
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    label_->setFont(franklinFont());
    label_->setAttribute(Qt::WA_TranslucentBackground);
    QPalette labelPalette = label_->palette();
    labelPalette.setColor(QPalette::WindowText, kTextColour);
    label_->setPalette(labelPalette);

    yes_ = answerButton(QStringLiteral("cmdYes"), QStringLiteral("&Yes"), this);
    no_ = answerButton(QStringLiteral("cmdNo"), QStringLiteral("&No"), this);
    all_ = answerButton(QStringLiteral("cmdAll"), QStringLiteral("Yes to &All"), this);
    // It stays hidden until showState picks the three-button layout.
    all_->hide();
    // Each button reports its own fixed answer word; with no onAnswer set, a click does nothing
    // more.
    connect(yes_, &QPushButton::clicked, this, [this] { if (onAnswer) onAnswer("Yes"); });
    connect(no_, &QPushButton::clicked, this, [this] { if (onAnswer) onAnswer("No"); });
    connect(all_, &QPushButton::clicked, this, [this] { if (onAnswer) onAnswer("All"); });
}

void frmChompa_InputBox::showState(const assistant::InputBoxState& state, const QColor& plainBackground) {
    QPalette background = palette();
    // PlainButtons also decides below whether the buttons carry pictures, so the box takes the
    // caller's colour in the same case in which the pictures are dropped.
    background.setColor(QPalette::Window, state.PlainButtons ? plainBackground : kBoxColour);
    setPalette(background);

    label_->setText(QString::fromStdString(state.Question));

    // Both layouts end at the same right edge: three buttons run 360 to 1095, 1200 to 1815 and
    // 1920 to 3135 twips, and two buttons run 360 to 1695 and 1800 to 3135.
    if (state.ThreeButtons) {
        yes_->setGeometry(twipsToPixels(360, 1200, 735, 375));
        no_->setGeometry(twipsToPixels(1200, 1200, 615, 375));
        all_->setGeometry(twipsToPixels(1920, 1200, 1215, 375));
    } else {
        yes_->setGeometry(twipsToPixels(360, 1200, 1335, 375));
        no_->setGeometry(twipsToPixels(1800, 1200, 1335, 375));
    }
    all_->setVisible(state.ThreeButtons);

    // The pictures sit beside the captions; with the assistant off the captions stand alone. The
    // narrow buttons of the three-answer layout keep theirs, smaller, so the captions still fit.
    const bool pictures = !state.PlainButtons;
    // The picture is the button height less 8 pixels, cut to three fifths for three buttons, and
    // 8/5 as wide as it is tall, in integer steps: were a button 25 pixels tall, a two-button
    // picture would be 27 by 17 and a three-button one 16 by 10.
    const int pictureHeight = state.ThreeButtons ? (twipsToPixels(375) - 8) * 3 / 5 : twipsToPixels(375) - 8;
    const QSize pictureSize(pictureHeight * 8 / 5, pictureHeight);
    yes_->setIcon(pictures ? QIcon(pictures_.yesPicture()) : QIcon());
    no_->setIcon(pictures ? QIcon(pictures_.noPicture()) : QIcon());
    yes_->setIconSize(pictureSize);
    no_->setIconSize(pictureSize);

    // cmdAll follows ButtonsEnabled too, even while it is hidden.
    for (QPushButton* button : {yes_, no_, all_}) button->setEnabled(state.ButtonsEnabled);
}

void frmChompa_InputBox::closeQuietly() {
    // The flag is raised only around close(), so closeEvent accepts this one call and refuses
    // later closes again.
    allowClose_ = true;
    close();
    allowClose_ = false;
}

void frmChompa_InputBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int border = 5;
    // The pen is centred on the path, so moving each edge in by half the border keeps the whole
    // 5-pixel stroke inside the 3255 by 1575 twip frame.
    const QRectF frame = QRectF(twipsToPixels(120, 120, 3255, 1575)).adjusted(border / 2.0, border / 2.0,
                                                                              -border / 2.0, -border / 2.0);
    painter.setPen(QPen(kFrameBorder, border));
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(frame, 12, 12);
}

void frmChompa_InputBox::keyPressEvent(QKeyEvent* event) {
    // A dialog's keys: Enter takes Yes, Escape No; not while the answers wait for the assistant
    // to finish speaking.
    QPushButton* chosen = nullptr;
    switch (event->key()) {
    case Qt::Key_Return:
    // click() emits clicked, so a key gives the same onAnswer call as the mouse.
    case Qt::Key_Enter: chosen = yes_; break;
    case Qt::Key_Escape: chosen = no_; break;
    default: QWidget::keyPressEvent(event); return;
    }
    // The key is accepted even when its button is disabled, so it is not passed on while the
    // answers wait.
    event->accept();
    if (chosen->isEnabled()) chosen->click();
}

void frmChompa_InputBox::closeEvent(QCloseEvent* event) {
    // No close button and no way around the answer buttons.
    if (allowClose_)
        event->accept();
    else
        event->ignore();
}

} // namespace veltro::ui
