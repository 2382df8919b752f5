/*
 * Turns faults into findings from two sides: LintConfiguration checks the XML on its own, and
 * LintInspection judges what the inspection met in the drawing. ConfigurationLint walks the tree,
 * checks each element as it goes and collects the frames, title bars and templates; Names()
 * compares them only afterwards, because a frame may name an element that stands later in the
 * file. ElementLines reads the configuration again so that findings about the drawing can point to
 * its lines. A file that cannot be read or parsed becomes a finding too.
 */
#include "cli/check_lint.h"

#include <pugixml.hpp>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>

#include "core/ascii_case.h"
#include "core/number.h"
#include "extract/detail_bar.h"
#include "platform/input_file.h"

namespace korvelin::cli {
namespace {

// The configuration files the lint reads are bounded like the component's own reading.
constexpr std::size_t kMaxConfigBytes = 64u * 1024u * 1024u;

// What the component reads of one element: its attributes, and which of them must be numbers.
struct ElementRule {
  // Spelling and case must match exactly. The other two lists are subsets of this one; a name
  // given only there would be reported as unknown wherever it is present.
  std::vector<std::string_view> attributes;
  std::vector<std::string_view> required;
  // Checked only where the attribute is present, so leaving out an optional number is no fault.
  std::vector<std::string_view> numbers;
};

const ElementRule kFrameRule{
    {"Name", "Size", "TitleBar", "DetailBarTemplate", "Width", "Height", "X_Addition", "Y_Addition",
     "Z_Addition", "DetailBarLocation"},
    {"Name", "TitleBar", "DetailBarTemplate", "Width", "Height", "DetailBarLocation"},
    {"Width", "Height", "X_Addition", "Y_Addition", "Z_Addition"}};
const ElementRule kTitleBarRule{{"Name", "X_Addition", "Y_Addition", "Z_Addition"}, {"Name"}, {}};
const ElementRule kPropRule{{"Name", "Title", "Left", "Top", "Right", "Bottom"},
                            {"Name", "Title", "Left", "Top", "Right", "Bottom"},
                            {"Left", "Top", "Right", "Bottom"}};
const ElementRule kSignRule{{"Key", "Type", "Angle", "FontName", "FontSize", "Left", "Top", "Right",
                             "Bottom", "PropName", "PropTitle"},
                            {"Key", "Left", "Top", "Right", "Bottom"},
                            {"Angle", "FontSize", "Left", "Top", "Right", "Bottom"}};
const ElementRule kTemplateRule{{"Name", "Height"}, {"Name", "Height"}, {"Height"}};
// "left" is lower case here and "Right" is not, and the lookup heeds case. A column written with
// "Left" is therefore reported twice: as a misspelling of "left" and as missing "left".
const ElementRule kColumnRule{{"Name", "Title", "left", "Right", "AllowNull"},
                              {"Name", "Title", "left", "Right", "AllowNull"},
                              {"left", "Right"}};

bool Contains(const std::vector<std::string_view>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Edit distance with transpositions, for telling a misspelling from a foreign name.
std::size_t Distance(std::string_view a, std::string_view b) {
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Two neighbouring letters in swapped order cost one edit instead of two, so "Wdith" is at
      // distance 1 from "Width".
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[n][m];
}

// The known name `name` was most likely meant as: the same letters in another case, or one or
// two edits away from a name of four letters or more.
std::optional<std::string_view> MeantName(std::string_view name,
                                          const std::vector<std::string_view>& known) {
  // A first pass over the whole list, so a name that differs only in case wins over an earlier
  // name that is merely close.
  for (std::string_view k : known) {
    if (EqualsNoCase(k, name)) return k;
  }
  for (std::string_view k : known) {
    // Takes the first name within two edits in list order, not the nearest. Short names are left
    // out because two edits would reach almost anything: "Tpo" does not lead to "Top", while "TOP"
    // does, through the pass above.
    if (k.size() >= 4 && Distance(ToLowerAscii(k), ToLowerAscii(name)) <= 2) return k;
  }
  return std::nullopt;
}

// Gives nothing instead of throwing, so the checks can test a value and go on.
std::optional<double> Number(std::string_view text) {
  try {
    return ToDouble(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A box in the frame's corner coordinates: x = -Left .. -Right, y = Bottom .. Top.
struct CornerBox {
  // Overlap relies on x1 <= x2 and y1 <= y2, so whoever builds a box sorts the edges first. Left
  // 60 and Right 40 become x1 = -60 and x2 = -40.
  double x1, x2, y1, y2;
  std::string element;
  int line;
};

// Strict comparisons, so boxes that only share an edge do not overlap: for x -60 to -40 and x -40
// to -20, the smaller right edge and the larger left edge are both -40.
bool Overlap(const CornerBox& a, const CornerBox& b) {
  return std::min(a.x2, b.x2) > std::max(a.x1, b.x1) && std::min(a.y2, b.y2) > std::max(a.y1, b.y1);
}

// Holds references to the text and the findings, so both must outlive it. The tree given to Run
// must be parsed from that same text, because line numbers are found by counting its line breaks
// up to a node's offset.
class ConfigurationLint {
 public:
  ConfigurationLint(const std::string& text, std::vector<Finding>& findings)
      : text_(text), findings_(findings) {}

  void Run(const pugi::xml_node& root) {
    // Nothing below another root is read by the component, so one finding is enough and the walk
    // stops.
    if (std::string_view(root.name()) != "PickConfig") {
      Add("wrong-root", root, "",
          std::string("the root element is \"") + root.name() +
              "\"; the component reads only \"PickConfig\"");
      return;
    }
    for (const pugi::xml_node& list : root.children()) {
      if (list.type() != pugi::node_element) continue;
      const std::string_view name = list.name();
      if (name == "Frames") {
        Children(list, "Frame", [&](const pugi::xml_node& frame) { Frame(frame); });
      } else if (name == "TitleBars") {
        Children(list, "TitleBar", [&](const pugi::xml_node& bar) { TitleBar(bar); });
      } else if (name == "DetialBarTemplates") {
        Children(list, "DetialBarTemplate", [&](const pugi::xml_node& t) { Template(t); });
      } else {
        UnknownElement(list, {"Frames", "TitleBars", "DetialBarTemplates"}, "PickConfig");
      }
    }
    Names();
  }

 private:
  // Calls `fn` for each child element spelled exactly like `childName` and reports the other
  // elements. Comments and text are passed over here; ReadAsEntries reports them in the lists
  // where they matter.
  template <typename Fn>
  void Children(const pugi::xml_node& list, std::string_view childName, Fn&& fn) {
    for (const pugi::xml_node& child : list.children()) {
      if (child.type() != pugi::node_element) continue;
      if (std::string_view(child.name()) == childName) {
        fn(child);
      } else {
        UnknownElement(child, {childName}, list.name());
      }
    }
  }

  // Tells a likely misspelling from a foreign name by way of MeantName, so the finding can say
  // which name would have been read.
  void UnknownElement(const pugi::xml_node& node, const std::vector<std::string_view>& known,
                      std::string_view parent) {
    if (const auto meant = MeantName(node.name(), known)) {
      Add("misspelt-element", node, "",
          std::string("\"") + node.name() + "\" is not read: the component reads \"" +
              std::string(*meant) + "\" in \"" + std::string(parent) + "\"");
    } else {
      Add("unknown-element", node, "",
          std::string("\"") + node.name() + "\" is not read by the component");
    }
  }

  // Attributes: misspelt and unknown ones, missing required ones, numbers that do not parse.
  void Attributes(const pugi::xml_node& node, const ElementRule& rule) {
    for (const pugi::xml_attribute& attribute : node.attributes()) {
      const std::string_view name = attribute.name();
      // A misspelt required attribute gives two findings. "Widht" on a frame is reported here as
      // meant for "Width", and the loop below then reports "Width" as missing.
      if (Contains(rule.attributes, name)) continue;
      if (const auto meant = MeantName(name, rule.attributes)) {
        Add("misspelt-attribute", node, std::string(name),
            "the attribute \"" + std::string(name) + "\" is not read: the component reads \"" +
                std::string(*meant) + "\"");
      } else {
        Add("unknown-attribute", node, std::string(name),
            "the attribute \"" + std::string(name) + "\" is not read by the component");
      }
    }
    for (std::string_view name : rule.required) {
      if (!node.attribute(std::string(name).c_str())) {
        Add("missing-attribute", node, std::string(name),
            "has no \"" + std::string(name) + "\" attribute");
      }
    }
    for (std::string_view name : rule.numbers) {
      const pugi::xml_attribute attribute = node.attribute(std::string(name).c_str());
      // Absence is the business of the loop above; here only a value that is present is judged.
      if (!attribute) continue;
      const std::string_view value = attribute.value();
      // An empty font size or angle is the sign step's "none"; everywhere else a number is read.
      if (value.empty() && (name == "FontSize" || name == "Angle")) continue;
      if (!Number(value)) {
        Add("not-a-number", node, std::string(name),
            "\"" + std::string(name) + "\" \"" + std::string(value) + "\" is not a number");
      }
    }
  }

  // Comments and texts among the children that the component reads as properties or columns.
  void ReadAsEntries(const pugi::xml_node& list, std::string_view what) {
    // Text made only of blanks and line breaks is layout and is ignored. The finding is placed on
    // the list, because Describe can name elements only.
    for (const pugi::xml_node& child : list.children()) {
      if (child.type() == pugi::node_comment || child.type() == pugi::node_pi ||
          (child.type() == pugi::node_pcdata &&
           std::string_view(child.value()).find_first_not_of(" \t\r\n") !=
               std::string_view::npos)) {
        Add("read-as-entry", list, "",
            "a comment or text among the " + std::string(what) +
                " is read as one of them and fails; move it outside \"" + list.name() + "\"");
      }
    }
  }

  // The 0.0 for a missing or bad number is not meant to be used: both callers ask HasNumbers
  // first.
  double Value(const pugi::xml_node& node, const char* name) const {
    return Number(node.attribute(name).value()).value_or(0.0);
  }
  // False for a missing attribute as well as for a bad one. The geometry checks then skip the
  // element without a message, since Attributes has already reported the cause.
  bool HasNumbers(const pugi::xml_node& node, std::initializer_list<const char*> names) const {
    for (const char* name : names) {
      if (!node.attribute(name) || !Number(node.attribute(name).value())) return false;
    }
    return true;
  }

  void Frame(const pugi::xml_node& frame) {
    Attributes(frame, kFrameRule);
    frames_.push_back(frame);
    const pugi::xml_attribute location = frame.attribute("DetailBarLocation");
    if (!location) return;
    const std::string text = location.value();
    std::vector<std::string> parts;
    // An empty location gives no parts at all, which is an even number, so it passes without a
    // finding.
    if (!text.empty()) {
      std::size_t start = 0;
      for (;;) {
        const std::size_t comma = text.find(',', start);
        // For the last part the length is npos, which takes the rest of the text. A comma at the
        // end yields one more, empty part: "10,20," has three.
        parts.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (!Number(parts[i])) {
        Add("not-a-number", frame, "DetailBarLocation",
            "\"DetailBarLocation\" value " + std::to_string(i + 1) + " \"" + parts[i] +
                "\" is not a number");
      }
    }
    // The values are read as x,y pairs, so "10,20,30" has three parts and its last x stands alone.
    if (parts.size() % 2 != 0) {
      Add("odd-location", frame, "DetailBarLocation",
          "\"DetailBarLocation\" \"" + text + "\" has an x without its y");
    }
  }

  void TitleBar(const pugi::xml_node& bar) {
    Attributes(bar, kTitleBarRule);
    titleBars_.push_back(bar);
    // Shared by the properties and the signs, so a sign box that covers a property window is found
    // as well.
    std::vector<CornerBox> boxes;
    for (const pugi::xml_node& part : bar.children()) {
      if (part.type() != pugi::node_element) continue;
      const std::string_view name = part.name();
      if (name == "Props") {
        ReadAsEntries(part, "properties");
        Children(part, "Prop", [&](const pugi::xml_node& prop) {
          Attributes(prop, kPropRule);
          Window(prop, "Left", "Right", "Top", "Bottom", boxes);
        });
      } else if (name == "Signs") {
        Children(part, "Sign", [&](const pugi::xml_node& sign) {
          Attributes(sign, kSignRule);
          Window(sign, "Left", "Right", "Top", "Bottom", boxes);
        });
      } else {
        UnknownElement(part, {"Props", "Signs"}, "TitleBar");
      }
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      // Each pair is compared once and reported on the later element. Three boxes that all overlap
      // one another give three findings: one on the second box and two on the third.
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        if (Overlap(boxes[i], boxes[j])) {
          findings_.push_back(
              {"overlap", boxes[j].element, "", boxes[j].line, "", "overlaps " + boxes[i].element});
        }
      }
    }
  }

  // A window measured from the corner: `near` must not be less than `far` along each axis.
  void Window(const pugi::xml_node& node, const char* left, const char* right, const char* top,
              const char* bottom, std::vector<CornerBox>& boxes) {
    // All four edges are needed for a box, so an element with a bad edge is left out of the swap
    // and overlap checks.
    if (!HasNumbers(node, {left, right, top, bottom})) return;
    const double l = Value(node, left), r = Value(node, right);
    const double t = Value(node, top), b = Value(node, bottom);
    // Equal edges pass this test; only a truly reversed pair is reported.
    if (l < r) {
      Add("swapped-edges", node, std::string(left) + "/" + right,
          std::string("\"") + left + "\" " + FormatDouble(l) + " is less than \"" + right + "\" " +
              FormatDouble(r) + ": both are measured from the corner towards -X, so " + left +
              " must be the larger");
    }
    if (t < b) {
      Add("swapped-edges", node, std::string(top) + "/" + bottom,
          std::string("\"") + top + "\" " + FormatDouble(t) + " is less than \"" + bottom + "\" " +
              FormatDouble(b) + ": both are measured from the corner towards +Y, so " + top +
              " must be the larger");
    }
    // The edges are sorted, so a swapped pair still yields a proper box. Left 40 and Right 60 are
    // stored as x -60 to -40 and take part in the overlap check.
    boxes.push_back({-std::max(l, r), -std::min(l, r), std::min(t, b), std::max(t, b),
                     Describe(node), Line(node)});
  }

  void Template(const pugi::xml_node& templateNode) {
    Attributes(templateNode, kTemplateRule);
    templates_.push_back(templateNode);
    ReadAsEntries(templateNode, "columns");
    bool mandatory = false;
    std::vector<CornerBox> spans;
    for (const pugi::xml_node& column : templateNode.children()) {
      if (column.type() != pugi::node_element) continue;
      if (std::string_view(column.name()) != "Column") {
        // There is no jump past the rest: after this finding the element is still checked as a
        // column, its attributes and span included.
        UnknownElement(column, {"Column"}, "DetialBarTemplate");
      }
      Attributes(column, kColumnRule);
      const std::string_view allowNull = column.attribute("AllowNull").value();
      // One column with "F" in either case is enough. A missing attribute reads as empty text and
      // does not count.
      if (allowNull == "F" || allowNull == "f") mandatory = true;
      if (HasNumbers(column, {"left", "Right"})) {
        const double l = Value(column, "left"), r = Value(column, "Right");
        if (l < r) {
          Add("swapped-edges", column, "left/Right",
              "\"left\" " + FormatDouble(l) + " is less than \"Right\" " + FormatDouble(r) +
                  ": both are measured from the block's corner towards -X, so left must be the "
                  "larger");
        }
        // Columns have no vertical edges of their own. Giving each the same height, 0 to 1, makes
        // Overlap depend on x alone.
        const CornerBox span{-std::max(l, r),  -std::min(l, r), 0, 1,
                             Describe(column), Line(column)};
        // Compared with the earlier columns before it is stored, so a column never meets itself
        // and each pair is seen once.
        for (const CornerBox& other : spans) {
          if (Overlap(other, span)) {
            findings_.push_back(
                {"overlap", span.element, "", span.line, "", "overlaps " + other.element});
          }
        }
        spans.push_back(span);
      }
    }
    // The block ends at an empty mandatory cell, so without such a column only the cell limit
    // stops the reading.
    if (!mandatory) {
      Add("no-mandatory-column", templateNode, "AllowNull",
          "no column is mandatory (\"AllowNull\" \"F\"), so no block ever ends: a run fails "
          "after " +
              std::to_string(extract::kMaxDetailCells) + " cells");
    }
  }

  // Names: each frame's title bar and template must exist; each title bar and template must be
  // used; a second element of the same name is never found.
  void Names() {
    std::map<std::string, int> titleBarUses, templateUses;
    // Starts every configured name at zero uses. emplace keeps an existing entry, so elements with
    // the same name share one counter.
    for (const auto& bar : titleBars_) titleBarUses.emplace(bar.attribute("Name").value(), 0);
    for (const auto& t : templates_) templateUses.emplace(t.attribute("Name").value(), 0);
    std::set<std::string> frameNames;
    for (const auto& frame : frames_) {
      if (!frameNames.insert(frame.attribute("Name").value()).second) {
        Add("duplicate-name", frame, "Name",
            "a frame of this name comes earlier and is the one used");
      }
      // Holds its map by reference, so the count raised through it is the one the check for unused
      // names reads afterwards.
      struct Reference {
        const char* attribute;
        std::map<std::string, int>& uses;
        const char* what;
      };
      for (const Reference& ref : {Reference{"TitleBar", titleBarUses, "title bar"},
                                   Reference{"DetailBarTemplate", templateUses, "template"}}) {
        const pugi::xml_attribute attribute = frame.attribute(ref.attribute);
        // The missing attribute has already been reported by Attributes; looking up an empty name
        // would add a misleading second finding.
        if (!attribute) continue;
        const auto found = ref.uses.find(attribute.value());
        if (found == ref.uses.end()) {
          Add("unknown-name", frame, ref.attribute,
              std::string("names the ") + ref.what + " \"" + attribute.value() +
                  "\", which is not configured");
        } else {
          ++found->second;
        }
      }
    }
    auto unused = [&](const std::vector<pugi::xml_node>& nodes, std::map<std::string, int>& uses,
                      const char* what) {
      // A repeated name is reported as a duplicate and not also as unused, since the count belongs
      // to the name and the first element of that name answers for it. Every name was entered in
      // `uses` above, so uses[name] adds no entry.
      std::set<std::string> seen;
      for (const auto& node : nodes) {
        const std::string name = node.attribute("Name").value();
        if (!seen.insert(name).second) {
          Add("duplicate-name", node, "Name",
              std::string("a ") + what + " of this name comes earlier and is the one used");
        } else if (uses[name] == 0) {
          Add("unused-name", node, "Name",
              std::string("no frame names this ") + what + " (its \"Name\" is used nowhere)");
        }
      }
    };
    unused(titleBars_, titleBarUses, "title bar");
    unused(templates_, templateUses, "template");
  }

  // Builds the path from the inside out, leaving out the grouping elements: a property "No" under
  // title bar "A" becomes TitleBar "A" / Prop "No". LintInspection writes its element names in the
  // same form, so both kinds of finding read alike.
  std::string Describe(const pugi::xml_node& node) const {
    std::string description;
    // The walk ends at the document node above the root, which is not an element.
    for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent()) {
      const std::string_view name = n.name();
      if (name == "PickConfig" || name == "Frames" || name == "TitleBars" ||
          name == "DetialBarTemplates" || name == "Props" || name == "Signs") {
        continue;
      }
      std::string part = n.name();
      // A sign is known by its "Key"; the other elements by their "Name".
      const char* key = name == "Sign" ? "Key" : "Name";
      if (n.attribute(key)) part += std::string(" \"") + n.attribute(key).value() + "\"";
      description = description.empty() ? part : part + " / " + description;
    }
    // When every step of the path was left out, as for "Frames" itself, the node's own name stands
    // in.
    return description.empty() ? std::string(node.name()) : description;
  }

  int Line(const pugi::xml_node& node) const {
    const std::ptrdiff_t offset = node.offset_debug();
    // pugixml gives a negative offset when a node has no known place in the source; 0 then stands
    // for no line.
    if (offset < 0) return 0;
    return 1 + static_cast<int>(std::count(
                   text_.begin(),
                   text_.begin() +
                       std::min<std::ptrdiff_t>(offset, static_cast<std::ptrdiff_t>(text_.size())),
                   '\n'));
  }

  void Add(const char* kind, const pugi::xml_node& node, std::string attribute,
           std::string message) {
    // The empty fifth field is the frame: a fault of the configuration alone belongs to none, and
    // LintInspection fills the field for findings tied to one.
    findings_.push_back(
        {kind, Describe(node), std::move(attribute), Line(node), "", std::move(message)});
  }

  const std::string& text_;
  std::vector<Finding>& findings_;
  // Handles into the parsed tree, not copies, so they are good only while the document lives.
  std::vector<pugi::xml_node> frames_, titleBars_, templates_;
};

// Turns the exception of a failed reading into an empty result with the reason in `why`, so one
// caller can report it and the other can do without the text.
std::optional<std::string> ReadConfig(const std::string& path, std::string& why) {
  try {
    return platform::ReadInputFile(path, "configuration", kMaxConfigBytes, "64 MiB");
  } catch (const std::exception& error) {
    why = error.what();
    return std::nullopt;
  }
}

// Finds the line of a configuration element by the names the inspection knows it by.
class ElementLines {
 public:
  explicit ElementLines(const std::string& configPath) {
    std::string why;
    if (auto text = ReadConfig(configPath, why)) {
      text_ = std::move(*text);
      // Comments are kept because parse_default drops them, and each one takes a place in the
      // positions that Line counts.
      document_.load_buffer(text_.data(), text_.size(), pugi::parse_default | pugi::parse_comments);
    }
  }

  // Line of the first `element` named `name` in `list`, and of its child at 1-based `position`
  // within `part` ("" for the element itself).
  int Line(const char* list, const char* element, const std::string& name, const char* part,
           int position) const {
    for (const auto& l : document_.document_element().children(list)) {
      for (const auto& e : l.children(element)) {
        // The first element of the name decides, in keeping with the rule that a later one of the
        // same name is never found.
        if (name != e.attribute("Name").value()) continue;
        pugi::xml_node target = e;
        if (*part) target = e.child(part);
        // Position 0 asks for the element itself. Otherwise all child nodes are counted: with a
        // comment in second place, position 3 is the second element. A position past the end
        // leaves `found` empty, and the line is 0.
        if (position > 0) {
          int i = 0;
          pugi::xml_node found;
          for (const auto& c : target.children()) {
            if (++i == position) {
              found = c;
              break;
            }
          }
          target = found;
        }
        return target ? OffsetLine(target.offset_debug()) : 0;
      }
    }
    return 0;
  }

 private:
  int OffsetLine(std::ptrdiff_t offset) const {
    if (offset < 0 || static_cast<std::size_t>(offset) > text_.size()) return 0;
    return 1 + static_cast<int>(std::count(text_.begin(), text_.begin() + offset, '\n'));
  }
  std::string text_;
  pugi::xml_document document_;
};

// Writes line breaks as \n and \r so that a text of several lines stays on one line of the
// message; other characters pass unchanged.
std::string Quote(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\r') {
      quoted += "\\r";
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string At(const Point& p) { return FormatDouble(p.x) + "," + FormatDouble(p.y); }

}  // namespace

std::vector<Finding> LintConfiguration(const std::string& configPath) {
  std::vector<Finding> findings;
  std::string why;
  const std::optional<std::string> text = ReadConfig(configPath, why);
  if (!text) {
    findings.push_back({"unreadable", "PickConfig", "", 0, "", why});
    return findings;
  }
  pugi::xml_document document;
  // Parsed with comments kept, because ReadAsEntries has to see them. The text stays alive beside
  // the tree, as the line counting needs both.
  const pugi::xml_parse_result parsed =
      document.load_buffer(text->data(), text->size(), pugi::parse_default | pugi::parse_comments);
  if (!parsed) {
    // The parser's offset tells where it gave up, so this is the line of the break, which may come
    // after the actual mistake.
    const int line =
        1 + static_cast<int>(std::count(
                text->begin(),
                text->begin() + std::min<std::ptrdiff_t>(parsed.offset,
                                                         static_cast<std::ptrdiff_t>(text->size())),
                '\n'));
    findings.push_back(
        {"malformed", "PickConfig", "", line, "",
         std::string("the configuration is not well-formed XML: ") + parsed.description()});
    return findings;
  }
  ConfigurationLint(*text, findings).Run(document.document_element());
  return findings;
}

std::vector<Finding> LintInspection(const Inspection& inspection, const std::string& configPath) {
  std::vector<Finding> findings;
  const ElementLines lines(configPath);
  for (const PassedOverFrame& passed : inspection.passedOver) {
    findings.push_back({"unknown-frame", "", "", 0, passed.hyperlink,
                        passed.hasHyperlink
                            ? "the frame at " + At(passed.insertion) +
                                  " on the frame layer names \"" + passed.hyperlink +
                                  "\" in its hyperlink, which no configured frame is called"
                            : "the block reference at " + At(passed.insertion) +
                                  " on the frame layer has no hyperlink naming its frame"});
  }
  for (const CheckedFrame& frame : inspection.frames) {
    // The frame's name is its hyperlink, which is also what the configuration was searched with.
    // The empty part and position 0 ask for the line of the "Frame" element itself.
    const int frameLine = lines.Line("Frames", "Frame", frame.name, "", 0);
    const std::string frameElement = "Frame \"" + frame.name + "\"";
    for (const std::string& failure : frame.failures) {
      findings.push_back({"run-fails", frameElement, "", frameLine, frame.name,
                          "a run yields nothing for this frame: " + failure});
    }
    // The same event also stands in frame.failures, so an endless block shows up twice: above as a
    // failed run on the frame, and here on the template that causes it.
    for (const int block : frame.endlessBlocks) {
      findings.push_back(
          {"endless-block", "DetialBarTemplate \"" + frame.detailBarTemplate + "\"", "AllowNull",
           lines.Line("DetialBarTemplates", "DetialBarTemplate", frame.detailBarTemplate, "", 0),
           frame.name,
           "block " + std::to_string(block) +
               ": the mandatory columns never stop it (no row has an empty "
               "mandatory cell)"});
    }
    // One finding per configuration element and fault, however many rows repeat it.
    std::set<std::string> reported;
    // `reported` is new for each frame, so two frames that share a title bar each get their own
    // findings.
    for (const CheckedWindow& window : frame.windows) {
      std::string element;
      int line = 0;
      const char* edges = "Left/Top/Right/Bottom";
      switch (window.kind) {
        case WindowKind::kTitleBarProperty:
          element = "TitleBar \"" + frame.titleBar + "\" / Prop \"" + window.name + "\"";
          // The position counts nodes inside "Props", so the line is that of the property itself,
          // not of the title bar.
          line = lines.Line("TitleBars", "TitleBar", frame.titleBar, "Props", window.position);
          break;
        case WindowKind::kDetailCell:
          element = "DetialBarTemplate \"" + frame.detailBarTemplate + "\" / Column \"" +
                    window.name + "\"";
          // Columns lie directly under the template, so no part is named between the two.
          line = lines.Line("DetialBarTemplates", "DetialBarTemplate", frame.detailBarTemplate, "",
                            window.position);
          edges = "left/Right";
          break;
        case WindowKind::kSignBox:
          element = "TitleBar \"" + frame.titleBar + "\" / Sign \"" + window.name + "\"";
          line = lines.Line("TitleBars", "TitleBar", frame.titleBar, "Signs", window.position);
          break;
      }
      if (!window.failure.empty()) {
        if (reported.insert(element + "|failure").second) {
          findings.push_back({"window-fails", element, "", line, frame.name, window.failure});
        }
        // Without a good reading the remaining checks would judge a window that failed, so they
        // are skipped.
        continue;
      }
      // Sign boxes pick no text, so a text they cut through loses nothing.
      if (window.kind != WindowKind::kSignBox) {
        for (const CheckedText& text : window.cut) {
          // The text's handle is part of the key. One text cut by the windows of two rows is
          // reported once, with the first row, while two texts cut by the same column give two
          // findings.
          if (!reported.insert(element + "|cut|" + std::to_string(text.handle)).second) continue;
          const std::string where = window.kind == WindowKind::kDetailCell
                                        ? " (block " + std::to_string(window.block) + ", row " +
                                              std::to_string(window.row) + ")"
                                        : "";
          findings.push_back({"cuts-text", element, edges, line, frame.name,
                              "the window of \"" + window.name + "\"" + where +
                                  " cuts through the text " + Quote(text.text) +
                                  ", which is partly inside and so not taken"});
        }
      }
      // Applies to sign boxes as well. A column whose windows leave the frame in fifty rows is
      // still reported once, because the key holds only the element.
      if (!frame.frameBox.Contains(window.box) && reported.insert(element + "|outside").second) {
        findings.push_back({"outside-frame", element, edges, line, frame.name,
                            "the window of \"" + window.name + "\" reaches outside the frame"});
      }
    }
  }
  return findings;
}

}  // namespace korvelin::cli
