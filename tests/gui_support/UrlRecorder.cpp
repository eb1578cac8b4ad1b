#include "gui_support/UrlRecorder.h"

namespace veltro::test {

// Keeps each requested URL, in order, without opening it.
void UrlRecorder::open(const QUrl& url) { urls.push_back(url); }

} // namespace veltro::test
