/*
 * Turns message kinds into the texts the assistant shows, and the input box's answer texts back
 * into answers.
 */
#include "assistant/MessageKind.h"

namespace veltro::assistant {

std::string kindText(MessageKind kind) {
    switch (kind) {
    case MessageKind::Information: return "Information";
    case MessageKind::Question: return "Question";
    case MessageKind::Warning: return "Warning";
    case MessageKind::Critical: return "Critical";
    }
    // Only a value outside the four enumerators reaches this line, and it falls back to
    // Information.
    return "Information";
}

Answer answerFromText(const std::string& text) {
    if (text == "Yes") return Answer::Yes;
    if (text == "No") return Answer::No;
    if (text == "All") return Answer::All;
    // Matching is exact and case-sensitive, so "yes" or "Yes to &All" give None.
    return Answer::None;
}

} // namespace veltro::assistant
