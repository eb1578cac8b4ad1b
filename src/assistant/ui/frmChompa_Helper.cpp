#include "assistant/ui/frmChompa_Helper.h"

#include "assistant/ui/AssistantGeometry.h"

#include <QCloseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QPainterPath>

namespace veltro::ui {
namespace {

const QColor kWindowColour(0x80, 0x00, 0x80);
const QColor kBubbleColour(0xC0, 0xC0, 0xFF);
const QColor kLabelColour(0x00, 0x00, 0xFF);

QFont comicFont(double points) {
    QFont font;
    font.setFamilies({QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue")});
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

enum class Fill { Bubble, None };

// A shape whose border lies inside its box, as the window's shapes are drawn.
void drawShape(QPainter& painter, const QRect& box, int borderWidth, bool round, Fill fill = Fill::Bubble) {
    const qreal inset = borderWidth / 2.0;
    const QRectF inner = QRectF(box).adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(Qt::black, borderWidth));
    if (fill == Fill::Bubble)
        painter.setBrush(kBubbleColour);
    else
        painter.setBrush(Qt::NoBrush);
    if (round)
        painter.drawEllipse(inner);
    else
        painter.drawRoundedRect(inner, 10, 10);
}

} // namespace

Chompa_Animation_Control::Chompa_Animation_Control(const ChompaPictures& pictures, QWidget* parent)
    : QWidget(parent), pictures_(pictures) {
    setObjectName(QStringLiteral("Chompa_Helper"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Chompa_Animation_Control::setPicture(assistant::FigurePicture picture) {
    if (picture == picture_) return;
    picture_ = picture;
    update();
}

void Chompa_Animation_Control::paintEvent(QPaintEvent*) {
    const QPixmap& frame = pictures_.frame(picture_);
    if (frame.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(0, height() - frame.height(), frame);
}

frmChompa_Helper::frmChompa_Helper(const ChompaPictures& pictures)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      pictures_(pictures) {
    setObjectName(QStringLiteral("frmChompa_Helper"));
    setWindowTitle(QStringLiteral("Chompa Helper v1.5"));
    // The program's icon (the figure at rest) is this window's too.
    if (const QPixmap& resting = pictures_.frame({assistant::FrameSet::Talk, 8}); !resting.isNull())
        setWindowIcon(QIcon(resting));
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette purple = palette();
    purple.setColor(QPalette::Window, kWindowColour);
    setPalette(purple);
    setAutoFillBackground(true);
    setFont(comicFont(8.25));

    // The bubble's text scrolls when a message is longer than the bubble: it is never cut.
    bubbleText_ = new QScrollArea(this);
    bubbleText_->setObjectName(QStringLiteral("scrChompa_Label"));
    bubbleText_->setGeometry(twipsToPixels(600, 360, 2055, 1215));
    bubbleText_->setFrameShape(QFrame::NoFrame);
    bubbleText_->setWidgetResizable(false);  // sized by fitBubbleText, so a long text starts at its top
    bubbleText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Drawn on the bubble the window paints: nothing of its own behind the words.
    bubbleText_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, QLabel { background: transparent; }"));
    bubbleText_->viewport()->setAutoFillBackground(false);
    label_ = new QLabel;
    label_->setObjectName(QStringLiteral("lblChompa_Label"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    // The label reaches past the left edge of the stop button's frame; its words keep clear of it.
    label_->setContentsMargins(0, 0, twipsToPixels(2655 - 2520 + 60), 0);
    label_->setFont(comicFont(9.75));
    label_->setAutoFillBackground(false);
    QPalette labelPalette = label_->palette();
    labelPalette.setColor(QPalette::WindowText, kLabelColour);
    label_->setPalette(labelPalette);
    bubbleText_->setWidget(label_);
    bubbleText_->hide();

    stopButton_ = new QPushButton(this);
    stopButton_->setObjectName(QStringLiteral("cmdStop_Talk"));
    stopButton_->setGeometry(twipsToPixels(2640, 1320, 615, 615));
    stopButton_->setIconSize(QSize(33, 34));
    stopButton_->setFocusPolicy(Qt::NoFocus);
    stopButton_->setStyleSheet(QStringLiteral("QPushButton { background-color: #C0C0FF; border: 1px solid black; }"));
    stopButton_->hide();

    figure_ = new Chompa_Animation_Control(pictures_, this);
    figure_->setGeometry(twipsToPixels(1200, 2040, 1095, 975));
}

void frmChompa_Helper::showState(const assistant::HelperWindowState& state) {
    if (state.BubbleVisible != bubbleVisible_) {
        bubbleVisible_ = state.BubbleVisible;
        bubbleText_->setVisible(bubbleVisible_);
        stopButton_->setVisible(bubbleVisible_);
        update();
    }
    QString text = QString::fromStdString(state.LabelText);
    // A path is one long word: it may break after each of its separators.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\u200B")).replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
    if (label_->text() != text) {
        label_->setText(text);
        fitBubbleText();
        bubbleText_->verticalScrollBar()->setValue(0);  // a new message is read from its start
    }
    if (state.StopIcon != stopIcon_) {
        stopIcon_ = state.StopIcon;
        stopButton_->setIcon(QIcon(pictures_.kindIcon(stopIcon_)));
    }
    figure_->move(twipsToPixels(state.FigureLeft), figure_->y());
    figure_->setPicture(state.Picture);
}

void frmChompa_Helper::fitBubbleText() {
    // As wide as the bubble (less the scroll bar when the text needs one), as tall as the text
    // or the bubble: a short message stands in its middle, a long one scrolls.
    const QSize area = bubbleText_->maximumViewportSize();
    int width = area.width();
    int height = label_->heightForWidth(width);
    if (height > area.height()) {
        width -= bubbleText_->verticalScrollBar()->sizeHint().width();
        height = label_->heightForWidth(width);
    }
    label_->resize(width, std::max(height, area.height()));
}

void frmChompa_Helper::showEvent(QShowEvent* event) {
    // The fonts the window is shown with may measure otherwise than when the text came.
    fitBubbleText();
    QWidget::showEvent(event);
}

void frmChompa_Helper::closeQuietly() {
    closingQuietly_ = true;
    close();
    closingQuietly_ = false;
}

void frmChompa_Helper::paintEvent(QPaintEvent*) {
    if (!bubbleVisible_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawShape(painter, twipsToPixels(360, 120, 2535, 1695), 5, false);   // Shape1, the bubble
    drawShape(painter, twipsToPixels(600, 1680, 375, 375), 4, true);     // Shape2(1)
    // The two smaller dots are rings on the window's purple.
    drawShape(painter, twipsToPixels(840, 1920, 255, 255), 3, true, Fill::None);    // Shape2(0)
    drawShape(painter, twipsToPixels(1080, 2040, 135, 135), 2, true, Fill::None);   // Shape2(2)
    drawShape(painter, twipsToPixels(2520, 1200, 855, 855), 4, false);   // Shape2(3), behind the stop button
}

void frmChompa_Helper::closeEvent(QCloseEvent* event) {
    event->accept();
    if (!closingQuietly_ && onUserClose) onUserClose();
}

} // namespace veltro::ui
