#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Every message and question of one run of the program, as it was said: kept to be read again
// once the bubble or the box that showed it is gone, and written line by line to a file in the
// program's own folder that a player can attach to a bug report. The file starts afresh with
// each run. It is a help, not a record: a file that cannot be written leaves the log in memory.
namespace veltro::assistant {

// The log's file in the program's own (writable) folder.
inline constexpr const char* kMessageLogName = "messages.log";

struct LoggedMessage {
    std::string time;  // the local time it was said, "HH:MM:SS"
    std::string kind;  // "Information", "Warning", "Critical", "Question", "Answer", ...
    std::string text;
};

class MessageLog {
public:
    // `file` empty: kept in memory only.
    explicit MessageLog(std::filesystem::path file = {});

    void add(const std::string& kind, const std::string& text);
    const std::vector<LoggedMessage>& messages() const noexcept { return messages_; }
    const std::filesystem::path& file() const noexcept { return file_; }

private:
    std::filesystem::path file_;
    bool fileStarted_ = false;
    std::vector<LoggedMessage> messages_;
};

// One message as the log's file and window show it: "12:04:31 Critical: ..." (a message of
// several lines keeps them, indented).
std::string logLine(const LoggedMessage& message);

} // namespace veltro::assistant
