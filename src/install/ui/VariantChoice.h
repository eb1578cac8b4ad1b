#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace veltro::ui {

// The one choice of an archive's variants: the question, their list (the first chosen to begin
// with) and Install or Cancel. Enter installs the one chosen, a double click installs the one
// clicked, Escape chooses none.
class VariantChoice : public QDialog {
    Q_OBJECT
public:
    VariantChoice(const std::string& question, const std::vector<std::string>& variants, QWidget* parent = nullptr);

    QListWidget* lstVariants() const { return list_; }
    QPushButton* cmdInstall() const { return install_; }
    // The variant chosen once the dialog was accepted.
    std::optional<std::string> chosen() const;

private:
    QListWidget* list_;
    QPushButton* install_;
};

} // namespace veltro::ui
