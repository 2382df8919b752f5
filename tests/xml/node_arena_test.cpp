// The nodes a tree makes itself: slots libxml2 frees are used again, a document's chunks go back
// when it ends, and memory that is not the arena's passes through libxml2's functions as before.
#include "xml/node_arena.h"

#include <libxml/xmlmemory.h>
#include <libxml/xmlstring.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "xml/document.h"

namespace korvelin::xml {
namespace {

class NodeArenaTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!NodeArena::InUse()) GTEST_SKIP() << "nodes come from the heap in this build";
  }
};

TEST_F(NodeArenaTest, SlotFreedThroughLibxml2IsTheNextOneGiven) {
  NodeArena arena;
  void* first = arena.Allocate();
  void* second = arena.Allocate();
  EXPECT_NE(first, second);
  xmlFree(first);
  EXPECT_EQ(arena.Allocate(), first);
  // What libxml2 allocates itself is freed through the same function.
  xmlChar* copy = xmlStrdup(reinterpret_cast<const xmlChar*>("heap"));
  ASSERT_NE(copy, nullptr);
  xmlFree(copy);
}

TEST_F(NodeArenaTest, SlotAskedToGrowMovesToTheHeapWithWhatItHeld) {
  NodeArena arena;
  auto* slot = static_cast<char*>(arena.Allocate());
  std::memset(slot, 'n', NodeArena::kSlotBytes);
  auto* moved = static_cast<char*>(xmlRealloc(slot, 2 * NodeArena::kSlotBytes));
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(std::string(moved, NodeArena::kSlotBytes), std::string(NodeArena::kSlotBytes, 'n'));
  EXPECT_EQ(arena.Allocate(), slot);  // its slot went back to the arena
  xmlFree(moved);
}

// A document of some thirty chunks, built and freed again and again, and an attribute set over and
// over: neither takes more chunks than the first document did.
TEST_F(NodeArenaTest, DocumentsGiveTheirChunksBackAndReplacedValuesReuseTheirSlots) {
  constexpr int kElements = 40000;
  std::string last;
  auto build = [&] {
    Document doc;
    ASSERT_TRUE(doc.LoadXml("<PickResult/>").ok);
    Node root = doc.DocumentElement();
    for (int i = 0; i < kElements; ++i) {
      Node prop = doc.CreateElement("Prop");
      prop.SetAttribute("Name", "P" + std::to_string(i));
      prop.SetAttribute("Value", std::string(i % 40, 'v'));
      root.AppendChild(prop);
    }
    last = doc.Xml();
  };
  build();
  const std::size_t handedOut = NodeArena::HandedOutChunks();
  EXPECT_GE(handedOut, 20u);
  for (int round = 0; round < 3; ++round) build();
  EXPECT_EQ(NodeArena::HandedOutChunks(), handedOut);
  EXPECT_NE(last.find("<Prop Name=\"P39999\" Value=\"" + std::string(39999 % 40, 'v') + "\"/>"),
            std::string::npos);

  Document doc;
  ASSERT_TRUE(doc.LoadXml("<Item/>").ok);
  Node root = doc.DocumentElement();
  for (int i = 0; i < 600000; ++i) root.SetAttribute("Value", std::to_string(i));
  EXPECT_EQ(NodeArena::HandedOutChunks(), handedOut);
  EXPECT_EQ(doc.Xml(), "<Item Value=\"599999\"/>");
}

}  // namespace
}  // namespace korvelin::xml
