/*
 * Keeps each message in memory with its local time and, when a file was given, writes it to that
 * file as one formatted line; the first line of a run empties the file and later lines are
 * appended.
 */
#include "assistant/MessageLog.h"

#include <chrono>
#include <ctime>
#include <fstream>

namespace veltro::assistant {
namespace {

std::string localTime() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[16] = {};
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

} // namespace

MessageLog::MessageLog(std::filesystem::path file) : file_(std::move(file)) {}

void MessageLog::add(const std::string& kind, const std::string& text) {
    messages_.push_back({localTime(), kind, text});
    // The message is already stored in memory, so an empty path only skips the file.
    if (file_.empty()) return;
    if (!fileStarted_) {
        std::error_code ec;
        // The error goes into ec and is ignored: a folder that cannot be made only makes the open
        // below fail.
        std::filesystem::create_directories(file_.parent_path(), ec);
    }
    // Opened for each line, so that what was said is on disk even when the program dies next.
    std::ofstream out(file_, fileStarted_ ? std::ios::binary | std::ios::app : std::ios::binary | std::ios::trunc);
    // This is set even when the open failed, so later lines append rather than truncate.
    fileStarted_ = true;
    out << logLine(messages_.back()) << "\n";
}

std::string logLine(const LoggedMessage& message) {
    std::string line = message.time + " " + message.kind + ": ";
    for (const char c : message.text) {
        // Carriage returns are dropped and each newline gets four spaces after it, so "a\r\nb"
        // becomes "a\n    b".
        if (c == '\r') continue;
        line += c;
        if (c == '\n') line += "    ";
    }
    return line;
}

} // namespace veltro::assistant
