// Memory for the nodes a tree makes itself: the libxml2 structures of its elements, attributes
// and texts (not the texts they hold, which stay on the heap).
//
// A large document (the result of a drawing with a thousand frames holds a quarter of a million
// nodes) is built node by node. From the heap that costs an allocation per node and a stop for
// every fresh page the system has to supply. Here the nodes lie side by side in chunks of one
// reserved address range. Once a tree has made some five hundred nodes of its first chunk it is
// taken for a large one: the rest of that chunk and the next chunk are readied on a thread of its
// own, and from then on each chunk it moves into has the next one readied while it fills.
//
// libxml2 frees every node through its free function. The arena puts a function in front of it
// (and of realloc) that hands a node of a chunk back to the arena of its tree, which gives the
// room to the tree's next node, and passes anything else on. A tree's chunks go back to the range
// when its arena ends, which must be after the libxml2 document it served has been freed. An
// arena serves one tree and is used by one thread at a time, like the tree.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <vector>

namespace korvelin::xml {

class NodeArena {
 public:
  // Every node takes one slot, an xmlNode's size; an xmlAttr is smaller.
  static constexpr std::size_t kSlotBytes = sizeof(xmlNode);
  static constexpr std::size_t kChunkBytes = std::size_t{512} * 1024;
  // How much of its first chunk a tree fills before it is taken for a large one: about 540
  // nodes, more than a run's result holds for one frame of a few dozen properties (whose
  // process then starts no thread to ready memory it will not use), an eighth of the first chunk
  // of a result of many frames.
  static constexpr std::size_t kLargeTreeFrom = std::size_t{64} * 1024;

  NodeArena() = default;
  ~NodeArena();
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;

  // Room for one xmlNode or xmlAttr, uninitialised, that libxml2 may free with xmlFree. When the
  // range has no chunk left (or cannot be reserved) it comes from xmlMalloc. Throws
  // std::bad_alloc when neither has room.
  void* Allocate();

  // A slot freed through libxml2, for the arena's next node.
  void Recycle(void* slot);

  // Whether nodes come from chunks at all: not under AddressSanitizer (which then still catches a
  // node used after libxml2 freed it), nor where the range cannot be reserved.
  static bool InUse();
  // The chunks the range has handed out since the process started, in use or not; for tests,
  // which check that chunks given back are used again.
  static std::size_t HandedOutChunks();

 private:
  // The cursor has come to the limit: the end of the chunk, or in the first chunk the mark past
  // which the tree is taken for a large one.
  void MoveOn();
  void MoveToNextChunk();
  // Takes the chunk after the current one and has it readied while the current one fills.
  void TakeChunkAhead();

  char* cursor_ = nullptr;  // the next untouched slot of the current chunk
  char* limit_ = nullptr;   // where Allocate next stops to MoveOn: end_, or the mark before it
  char* end_ = nullptr;
  char* ahead_ = nullptr;  // the chunk after the current one, being readied
  bool exhausted_ = false;
  std::vector<char*> chunks_;
  struct FreeSlot {
    FreeSlot* next;
  };
  FreeSlot* free_ = nullptr;
};

}  // namespace korvelin::xml
