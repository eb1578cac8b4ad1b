#pragma once

#include <string>

// The kinds of what the assistant tells and the answers it brings back, as the program's logic
// deals with them; they become the assistant's texts only where a message is shown.
namespace veltro::assistant {

enum class MessageKind { Information, Question, Warning, Critical };

// "Yes", "No", "All" (the "Yes to &All" button) or nothing: a question that was not asked.
enum class Answer { Yes, No, All, None };

// "Information", "Question", "Warning", "Critical".
std::string kindText(MessageKind kind);
// The input box's answer text; anything else counts as no answer.
Answer answerFromText(const std::string& text);

} // namespace veltro::assistant
