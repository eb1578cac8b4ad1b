/*
 * Builds a modal dialog that offers the variants of an archive. It shows the question as a
 * read-only label and the variants as a list with the first row already selected. Its Install and
 * Cancel buttons lead to QDialog's accept and reject. chosen() reads the list only after the
 * dialog has ended, so callers run exec() first and then ask for the text of the current row.
 */
#include "install/ui/VariantChoice.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltro::ui {

VariantChoice::VariantChoice(const std::string& question, const std::vector<std::string>& variants, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmVariant"));
    setWindowTitle(QStringLiteral("Choose a variant"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QString::fromStdString(question), this);
    text->setObjectName(QStringLiteral("lblQuestion"));
    // Plain text keeps a question that holds markup-like characters from being shown as rich text.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lstVariants"));
    for (const std::string& variant : variants) list_->addItem(QString::fromStdString(variant));
    // With no variants there is no row 0, so no item is current, and chosen() gives nothing even
    // after Install.
    list_->setCurrentRow(0);
    layout->addWidget(list_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    install_ = buttons->addButton(QStringLiteral("Install"), QDialogButtonBox::AcceptRole);
    install_->setObjectName(QStringLiteral("cmdInstall"));
    install_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click accepts with the clicked item already current, so chosen() returns that item.
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(420, 300);
}

std::optional<std::string> VariantChoice::chosen() const {
    if (result() != QDialog::Accepted || list_->currentItem() == nullptr) return std::nullopt;
    return list_->currentItem()->text().toStdString();
}

} // namespace veltro::ui
