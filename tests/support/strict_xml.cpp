/*
 * Parses text with libxml2 and reports what it refuses as a failure of the running test. The
 * checks build on each other: a run's arguments decide which files or streams hold XML, event
 * lines are cut into fields, and each text found goes through ExpectStrictXml to StrictXmlFault.
 * Malformed XML adds a non-fatal failure instead of throwing, so the texts after it are still
 * read.
 */
#include "tests/support/strict_xml.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "tests/support/files.h"

namespace korvelin::testing {
namespace {

namespace fs = std::filesystem;

// Shell words as the tests write them: blanks separate, quotes group, a backslash escapes.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from word being non-empty, so that a quoted empty argument still counts: --output
  // "" gives two words, the second empty.
  bool inWord = false;
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // Inside single quotes a backslash is an ordinary character; inside double quotes it takes the
    // next character literally, so \" does not end the group.
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else if (c == '\\' && quote == '"' && i + 1 < line.size()) {
        word += line[++i];
      } else {
        word += c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
      inWord = true;
    } else if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
      inWord = true;
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// Reads left to right and consumes both characters of an escape, so an escaped backslash followed
// by t stays a backslash and a t instead of becoming a tab. A backslash before another character
// yields that character, and one at the very end is kept.
std::string Unescaped(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 1 < field.size()) {
      const char c = field[++i];
      out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    } else {
      out += field[i];
    }
  }
  return out;
}

}  // namespace

std::string StrictXmlFault(std::string_view text) {
  // The encoding given here takes precedence over one declared in the text. The NOERROR and
  // NOWARNING options only stop printing; the error is still recorded for xmlGetLastError below.
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc != nullptr) {
    xmlFreeDoc(doc);
    return {};
  }
  const xmlError* error = xmlGetLastError();
  std::string reason = error && error->message ? error->message : "no reason";
  while (!reason.empty() && reason.back() == '\n') reason.pop_back();
  return reason;
}

void ExpectStrictXml(std::string_view text, const std::string& what) {
  const std::string fault = StrictXmlFault(text);
  if (!fault.empty()) {
    // The quoted text is cut to 2000 bytes so that a large document does not swamp the test log.
    ADD_FAILURE() << what << " is not well-formed XML (" << fault
                  << "): " << std::string(text.substr(0, 2000));
  }
}

void ExpectEventArgumentsStrictXml(const std::string& events, const std::string& what) {
  std::istringstream lines(events);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("On", 0) != 0) continue;  // progress or a message between events
    std::size_t start = line.find('\t');
    // start is the tab before a field and end the tab after it, or npos for the last one, which
    // ends the loop. For "OnEndPick", a tab and "<a/>", start is 9, end is npos and the field is
    // "<a/>".
    while (start != std::string::npos) {
      const std::size_t end = line.find('\t', start + 1);
      const std::string_view field = std::string_view(line).substr(
          start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
      if (!field.empty() && field.front() == '<') {
        ExpectStrictXml(Unescaped(field),
                        what + ": an argument of " + line.substr(0, line.find('\t')));
      }
      start = end;
    }
  }
}

void ExpectRunOutputsStrictXml(const fs::path& folder, const std::string& arguments, int status,
                               const std::string& out, const std::string& err) {
  const std::vector<std::string> words = Words(arguments);
  if (words.empty()) return;
  if (words.front() == "batch") {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      // The suffix has 11 characters, and the strict comparison asks for at least one more in
      // front of it.
      if (entry.is_regular_file() && name.size() > 11 &&
          name.compare(name.size() - 11, 11, ".result.xml") == 0) {
        ExpectStrictXml(ReadBytes(entry.path()), "the batch's result " + entry.path().string());
      }
    }
    return;
  }
  // Usage errors and runs that failed before a result write nothing.
  if (words.front() != "run" || (status != 0 && status != 1)) return;
  std::string output;
  std::string events;
  // Starts after the command word and stops one short of the end, so words[i + 1] exists. A
  // repeated option leaves its last value.
  for (std::size_t i = 1; i + 1 < words.size(); ++i) {
    if (words[i] == "--output") output = words[i + 1];
    if (words[i] == "--events") events = words[i + 1];
    if (words[i] == "--help") return;
  }
  if (output.empty()) {
    if (!out.empty())
      ExpectStrictXml(out, "the result on standard output of korvelin " + arguments);
  } else if (fs::is_regular_file(folder / output)) {
    // Joining with an absolute path drops the folder, so --output may name a file elsewhere.
    ExpectStrictXml(ReadBytes(folder / output), "the result file " + output);
  }
  if (events == "-") {
    ExpectEventArgumentsStrictXml(err, "the events on standard error");
  } else if (!events.empty() && fs::is_regular_file(folder / events)) {
    ExpectEventArgumentsStrictXml(ReadBytes(folder / events), "the event file " + events);
  }
}

}  // namespace korvelin::testing
