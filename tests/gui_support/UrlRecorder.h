#pragma once

#include <QObject>
#include <QUrl>

#include <vector>

namespace veltro::test {

// Stands in for the system's opener (QDesktopServices::setUrlHandler): notes what the program
// asked to open instead of opening it.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;

public slots:
    void open(const QUrl& url);
};

} // namespace veltro::test
