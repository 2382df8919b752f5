// A strict XML 1.0 reader for the tests: libxml2 with its plain options, which recovers from
// nothing, loads nothing and never uses the network. Each test that drives the component reads
// back with it every text the component hands out as XML: in process through the serialisation
// observer (strict_xml_check.cpp), and from the command line through ExpectRunOutputsStrictXml.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvelin::testing {

// Empty when `text` is well-formed, else libxml2's reason.
std::string StrictXmlFault(std::string_view text);

// Adds a failure to the running test, naming `what`, when `text` is not well-formed.
void ExpectStrictXml(std::string_view text, const std::string& what);

// Every argument of an event file's lines that is an element (a field that starts with '<',
// with the file's \t \n \r \\ escapes undone) read strictly.
void ExpectEventArgumentsStrictXml(const std::string& events, const std::string& what);

// What `korvelin ARGUMENTS` (shell words), run in `folder` and ended with exit status `status`,
// wrote as XML, read strictly: for `run` that ended with a result (0 or 1), the result (the
// --output file, else `out`, the standard output) and the elements of its events (the --events
// file, or `err`, the standard error, for "-"); for `batch`, every result file (NAME.result.xml)
// below `folder`.
void ExpectRunOutputsStrictXml(const std::filesystem::path& folder, const std::string& arguments,
                               int status, const std::string& out, const std::string& err);

}  // namespace korvelin::testing
