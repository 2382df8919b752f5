#include "extract/window_text.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "core/failure.h"
#include "host/acad_objects.h"
#include "picker_state/selection_sets.h"
#include "platform/platform.h"

namespace korvelin::extract {
namespace {

constexpr std::string_view kSingleLineSeparator = ",";
constexpr std::string_view kMultiLineSeparator = "\r\n";

// Gives the client its turn: a run re-enters the message queue at every window reading.
void LetPendingMessagesRun() { platform::Current().ProcessPendingMessages(); }

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

// The byte length of the text's last character (a UTF-8 sequence), 0 for an empty text.
std::size_t LastCharacterLength(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t start = text.size() - 1;
  // A UTF-8 sequence is at most four bytes; a longer run of continuation bytes is malformed and
  // is then taken one byte at a time.
  for (int back = 0; back < 3 && start > 0 && IsUtf8Continuation(text[start]); ++back) --start;
  if (IsUtf8Continuation(text[start])) return 1;
  return text.size() - start;
}

// A multi-line text without its leading format group: the characters after the first ";" without
// the text's last character, so that "{\fFont;text}" gives "text". A text without ";" is kept
// whole. Throws SystemError(kInvalidArgument) when the first ";" is the last character, since the
// length to keep is then negative.
std::string CutFormatGroup(const std::string& text) {
  const std::size_t semicolon = text.find(';');
  if (semicolon == std::string::npos) return text;
  const std::size_t tail = semicolon + 1;
  if (tail == text.size()) {
    throw SystemError(SystemError::Kind::kInvalidArgument,
                      "the multi-line text \"" + text +
                          "\" ends with its first \";\", so nothing after it can be kept");
  }
  const std::string_view kept = std::string_view(text).substr(tail);
  return std::string(kept.substr(0, kept.size() - LastCharacterLength(kept)));
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Appends the piece unless the collected text already holds it anywhere: a window often holds the
// same caption twice, and a longer string that contains a shorter one absorbs it.
void AppendUnlessContained(std::string& collected, const std::string& piece) {
  if (collected.find(piece) == std::string::npos) collected += piece;
}

void AppendText(std::string& collected, const std::string& textString) {
  AppendUnlessContained(collected, textString + std::string(kSingleLineSeparator));
}

void AppendMText(std::string& collected, const std::string& textString) {
  AppendUnlessContained(collected, CutFormatGroup(textString) + std::string(kMultiLineSeparator));
}

// The collected text without the separator its last piece brought.
void DropLastSeparator(std::string& collected) {
  if (EndsWith(collected, kSingleLineSeparator)) {
    collected.resize(collected.size() - kSingleLineSeparator.size());
  }
  if (EndsWith(collected, kMultiLineSeparator)) {
    collected.resize(collected.size() - kMultiLineSeparator.size());
  }
}

// The entity counter is a 16-bit integer: its last value, count - 1, must fit, and so must the
// step past it that ends the loop.
void RequireCountable(std::size_t count) {
  if (count > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
    throw SystemError(SystemError::Kind::kOverflow,
                      "the window holds " + std::to_string(count) +
                          " entities, more than the 16-bit entity counter can count");
  }
}

}  // namespace

std::string GetTextInWindow(picker::PickerState& state, const Point& point1, const Point& point2) {
  if (state.windowTexts != nullptr) {
    if (std::optional<std::string> text = state.windowTexts->TextIn(point1, point2)) {
      return std::move(*text);
    }
  }
  const auto set = picker::EnsureSelectionSet(state, kWindowSelectionSet);
  if (!set) {
    throw SystemError(
        SystemError::Kind::kObjectRequired,
        std::string("the selection set \"") + kWindowSelectionSet + "\" is not available to clear");
  }
  set->Clear();
  set->Select(host::kSelectWindow, point1, point2, std::nullopt);
  LetPendingMessagesRun();

  std::string collected;
  const int count = set->Count();
  RequireCountable(static_cast<std::size_t>(std::max(count, 0)));
  for (std::int16_t i = 0; i < count; ++i) {
    // Each test and each read goes through the set again, as the host's collection is the one
    // source of truth for its members.
    if (set->Item(i)->ObjectName() == "AcDbText") {
      AppendText(collected, set->Item(i)->TextString());
    } else if (set->Item(i)->ObjectName() == "AcDbMText") {
      AppendMText(collected, set->Item(i)->TextString());
    }
  }
  DropLastSeparator(collected);
  LetPendingMessagesRun();
  return collected;
}

std::string ReadTextInWindow(const host::WindowReading& reading, const Point& point1,
                             const Point& point2, std::vector<host::WindowMember>& members) {
  reading.Members(point1, point2, members);
  RequireCountable(members.size());
  std::string collected;
  for (const host::WindowMember& member : members) {
    if (member.objectName == "AcDbText") {
      AppendText(collected, member.text.value_or(std::string()));
    } else if (member.objectName == "AcDbMText") {
      AppendMText(collected, member.text.value_or(std::string()));
    }
  }
  DropLastSeparator(collected);
  return collected;
}

}  // namespace korvelin::extract
