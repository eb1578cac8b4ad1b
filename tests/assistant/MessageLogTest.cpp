/*
 * Tests that MessageLog keeps each added message in memory and also writes it to its log file as
 * soon as it is added. The log creates the file's missing folder and replaces what an earlier run
 * left in the file. When the file cannot be written, the messages are still kept in memory. The
 * helpers read the whole file and strip each line's time stamp, so the expectations compare only
 * the kind and the text.
 */
#include "assistant/MessageLog.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using veltro::assistant::MessageLog;

namespace {

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The time stamp aside: "HH:MM:SS " starts every line.
std::string withoutTimes(const std::string& text) {
    std::string out;
    std::istringstream lines(text);
    // A line such as "12:34:56 Answer: No" loses its first 9 characters. A continuation line such
    // as "    of reason" has no colons at positions 2 and 5, so it is kept whole.
    for (std::string line; std::getline(lines, line);) out += (line.size() > 9 && line[2] == ':' && line[5] == ':' ? line.substr(9) : line) + "\n";
    return out;
}

} // namespace

TEST(MessageLog, KeepsEveryMessageAndWritesItToItsFileAsItComesStartingAfreshEachRun) {
    // This folder does not exist yet, so the log has to create it before it can write the file.
    const fs::path folder = veltro::test::makeTempDir("log") / "not yet made";
    const fs::path file = folder / "messages.log";
    {
        // The inner scope ends this log before the second one opens on the same file, and the
        // expected text shows none of this earlier line.
        MessageLog earlier(file);
        earlier.add("Information", "from the run before");
    }
    MessageLog log(file);
    log.add("Information", "Veltro \"Fleet\" has been installed into your Game!");
    EXPECT_EQ(withoutTimes(fileText(file)), "Information: Veltro \"Fleet\" has been installed into your Game!\n");
    // The CRLF inside the text comes out as a new line indented by four spaces.
    log.add("Critical", "two lines\r\nof reason");
    log.add("Question", "Overwrite?");
    log.add("Answer", "No");

    EXPECT_EQ(withoutTimes(fileText(file)), "Information: Veltro \"Fleet\" has been installed into your Game!\n"
                                            "Critical: two lines\n"
                                            "    of reason\n"
                                            "Question: Overwrite?\n"
                                            "Answer: No\n");
    ASSERT_EQ(log.messages().size(), 4u);
    EXPECT_EQ(log.messages()[1].kind, "Critical");
}

TEST(MessageLog, AFileThatCannotBeWrittenLeavesTheLogInMemory) {
    const fs::path blocker = veltro::test::makeTempDir("log") / "a file";
    // A plain file sits where the log expects a folder, so blocker/messages.log can never be
    // created.
    std::ofstream(blocker) << "x";
    MessageLog log(blocker / "messages.log");
    log.add("Warning", "still kept");
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].text, "still kept");
}
