/*
 * Exposes the drawing engine to automation clients as a tree of IDispatch wrappers that hold
 * little state of their own. The base class is handed a name-to-id table by each wrapper, and the
 * wrapper's Call turns an id and its arguments into an engine call, then stores the answer in the
 * result variant. Navigation starts at the application, goes through the documents to selection
 * sets, spaces, layouts and layers, and each step wraps the engine object it reaches. The
 * application, its documents collection and its documents share one Session: opening appends to
 * its list, closing removes from it, and quitting empties it. Bad arguments and unsupported uses
 * leave Call as a thrown Failure.
 */
#include "windows/standin/object_model.h"

#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/host/engine_application.h"
#include "host/acad_objects.h"
#include "windows/common/text.h"
#include "windows/standin/dispatch_object.h"

namespace korvelin::standin {
namespace {

// What the objects of one application share: the engine, and the documents opened through it,
// oldest first, for the documents collection and the active document.
struct Session {
  // Set once, in the constructor of the application object, before a wrapper that uses it can be
  // handed out.
  std::shared_ptr<host::AcadApplication> engine;
  // Order carries meaning: the position is the index clients pass to Item, and the last entry is
  // the active document. With A, B and C open, closing C makes B active, and closing A instead
  // moves B to index 0.
  std::vector<std::shared_ptr<host::AcadDocument>> documents;
  // May be empty, so test it before calling; invoking an empty std::function throws.
  std::function<void()> quit;
  // An owning reference here would form a cycle, since the application holds the session and the
  // session would hold the application, and neither would be freed.
  IDispatch* application = nullptr;  // not owned: the application outlives what it hands out
};

// Accepts three numbers as well, so a client can pass an ordinary point; the third is dropped, and
// (10, 20, 5) gives (10, 20). The index is 0-based, while the message counts from 1, so index 0 is
// reported as argument 1.
host::Point2 TwoDoubles(const Arguments& args, std::size_t index) {
  const std::vector<double> xy = args.Doubles(index);
  if (xy.size() != 2 && xy.size() != 3) {
    throw Failure("argument " + std::to_string(index + 1) + " is not an array of two numbers");
  }
  return host::Point2{xy[0], xy[1]};
}

// Always throws, so callers need no return after it.
[[noreturn]] void ReadOnly(const char* type, const char* member) {
  throw Failure(std::string(type) + "." + member + " cannot be set");
}

// Index arguments are 0-based positions; a text index names a member where the collection has
// names.
int Position(const Arguments& args, std::size_t index, int count) {
  // The range test is made on the long, before the cast to int, so a large value cannot wrap into
  // a valid position. With count 3, 0 to 2 pass; with count 0 every index fails, and the message
  // reads "outside 0 .. -1".
  const long at = args.Long(index);
  if (at < 0 || at >= count) {
    throw Failure("index " + std::to_string(at) + " is outside 0 .. " + std::to_string(count - 1));
  }
  return static_cast<int>(at);
}

// Kept apart from the small ids of the member tables, so that the classes offering Application can
// use the same id without a clash.
enum : DISPID { kApplication = 100 };

// The put test comes before the id test because the table has a single member, so any put must be
// aimed at URL.
class HyperlinkObject final : public DispatchObject {
 public:
  explicit HyperlinkObject(std::shared_ptr<host::AcadHyperlink> link)
      : DispatchObject("AcadHyperlink", kMembers, std::size(kMembers)), link_(std::move(link)) {}

 protected:
  void Call(DISPID id, bool put, const Arguments&, VARIANT* result) override {
    if (put) ReadOnly("AcadHyperlink", "URL");
    if (id == 1) SetText(result, link_->URL());
  }

 private:
  // The ids pair the names here with the tests in Call; change both together. An id that Call does
  // not handle would return without touching the result.
  static constexpr Member kMembers[] = {{L"URL", 1}};
  std::shared_ptr<host::AcadHyperlink> link_;
};

class HyperlinksObject final : public DispatchObject {
 public:
  explicit HyperlinksObject(std::shared_ptr<host::AcadHyperlinks> links)
      : DispatchObject("AcadHyperlinks", kMembers, std::size(kMembers)), links_(std::move(links)) {}

 protected:
  void Call(DISPID id, bool, const Arguments& args, VARIANT* result) override {
    if (id == 1) SetLong(result, links_->Count());
    if (id == DISPID_VALUE) {
      // The index goes to the engine collection as given; unlike layers and documents, no range is
      // checked here.
      SetNew<HyperlinkObject>(result, links_->Item(static_cast<int>(args.Long(0))));
    }
  }

 private:
  // DISPID_VALUE is Automation's id for the default member, so clients may index the collection
  // directly without writing Item.
  static constexpr Member kMembers[] = {{L"Count", 1}, {L"Item", DISPID_VALUE}};
  std::shared_ptr<host::AcadHyperlinks> links_;
};

// One wrapper serves every kind of entity, so the table lists members that only some kinds have.
// Those cases find the real kind with dynamic_cast when called and throw if it does not fit; a
// client therefore sees the name resolve and the call fail.
class EntityObject final : public DispatchObject {
 public:
  explicit EntityObject(std::shared_ptr<host::AcadEntity> entity)
      : DispatchObject("AcadEntity", kMembers, std::size(kMembers)), entity_(std::move(entity)) {}

 protected:
  void Call(DISPID id, bool put, const Arguments& args, VARIANT* result) override {
    switch (id) {
      case 1:
        SetText(result, entity_->ObjectName());
        return;
      case 2:
        if (put) ReadOnly("AcadEntity", "TextString");
        SetText(result, entity_->TextString());
        return;
      case 3:
        SetNew<HyperlinksObject>(result, entity_->Hyperlinks());
        return;
      case 4:
        entity_->Rotate(args.ThreeDoubles(0), args.Double(1));
        return;
      case 5:
        entity_->Update();
        return;
      case 6: {
        const auto* block = dynamic_cast<const host::AcadBlockReference*>(entity_.get());
        if (!block) throw Failure(Missing("InsertionPoint"));
        const Point p = block->InsertionPoint();
        SetDoubles(result, {p.x, p.y, p.z});
        return;
      }
      case 7: {
        auto* text = dynamic_cast<host::AcadMText*>(entity_.get());
        // Height works only as a put on multiline text. Reading it fails even there, with the same
        // message as for an entity of another kind.
        if (!text || !put) throw Failure(Missing("Height"));
        // The value of a property put is the last argument, hence Count() - 1 here and in the
        // other setters.
        text->SetHeight(args.Double(args.Count() - 1));
        return;
      }
      case 8:
      case 9: {
        auto* image = dynamic_cast<host::AcadRasterImage*>(entity_.get());
        // Both sizes share this case; the name is picked first so that a failure reports the
        // member the client used.
        const char* name = id == 8 ? "ImageWidth" : "ImageHeight";
        if (!image || !put) throw Failure(Missing(name));
        const double value = args.Double(args.Count() - 1);
        id == 8 ? image->SetImageWidth(value) : image->SetImageHeight(value);
        return;
      }
    }
  }

 private:
  // The wording covers both reasons for refusal: the entity is of the wrong kind, or the property
  // was read where it can only be set.
  std::string Missing(const char* member) const {
    return entity_->ObjectName() + " has no " + member + " that can be used this way";
  }
  static constexpr Member kMembers[] = {
      {L"ObjectName", 1}, {L"TextString", 2}, {L"Hyperlinks", 3},
      {L"Rotate", 4},     {L"Update", 5},     {L"InsertionPoint", 6},
      {L"Height", 7},     {L"ImageWidth", 8}, {L"ImageHeight", 9},
  };
  std::shared_ptr<host::AcadEntity> entity_;
};

// Serves model space and paper space alike; the document decides which block it wraps. What is
// added comes back as a general entity wrapper, through which the client can go on to set a height
// or an image size.
class BlockObject final : public DispatchObject {
 public:
  explicit BlockObject(std::shared_ptr<host::AcadBlock> block)
      : DispatchObject("AcadBlock", kMembers, std::size(kMembers)), block_(std::move(block)) {}

 protected:
  void Call(DISPID id, bool, const Arguments& args, VARIANT* result) override {
    if (id == 1) {
      SetNew<EntityObject>(result,
                           block_->AddMText(args.ThreeDoubles(0), args.Double(1), args.Text(2)));
    } else if (id == 2) {
      SetNew<EntityObject>(result, block_->AddRaster(args.Text(0), args.ThreeDoubles(1),
                                                     args.Double(2), args.Double(3)));
    }
  }

 private:
  static constexpr Member kMembers[] = {{L"AddMText", 1}, {L"AddRaster", 2}};
  std::shared_ptr<host::AcadBlock> block_;
};

class SelectionSetObject final : public DispatchObject {
 public:
  explicit SelectionSetObject(std::shared_ptr<host::AcadSelectionSet> set)
      : DispatchObject("AcadSelectionSet", kMembers, std::size(kMembers)), set_(std::move(set)) {}

 protected:
  void Call(DISPID id, bool, const Arguments& args, VARIANT* result) override {
    switch (id) {
      case 1:
        SetText(result, set_->Name());
        return;
      case 2:
        SetLong(result, set_->Count());
        return;
      case DISPID_VALUE:
        SetNew<EntityObject>(result, set_->Item(static_cast<int>(args.Long(0))));
        return;
      case 3:
        set_->Clear();
        return;
      case 4:
        Select(args);
        return;
    }
  }

 private:
  // Select(Mode, [Point1], [Point2], [FilterType], [FilterData]).
  void Select(const Arguments& args) {
    // Points the client leaves out stay empty rather than becoming the origin, so the engine can
    // tell "not given" from (0, 0, 0).
    std::optional<Point> p1, p2;
    if (args.Has(1)) p1 = args.ThreeDoubles(1);
    if (args.Has(2)) p2 = args.ThreeDoubles(2);
    std::optional<host::SelectionFilter> filter;
    if (args.Has(3) || args.Has(4)) {
      // Either one alone is refused, since a code without a value, or a value without a code,
      // selects nothing definite.
      if (!args.Has(3) || !args.Has(4)) {
        throw Failure("Select: FilterType and FilterData go together");
      }
      host::SelectionFilter f;
      // Group codes are read through the general number reader and narrowed to 16 bits; code 8
      // arrives as 8.0 and is stored as 8.
      for (double code : args.Doubles(3)) f.types.push_back(static_cast<std::int16_t>(code));
      std::vector<VARIANT> data = args.Variants(4);
      for (VARIANT& item : data) {
        VARIANT text;
        ::VariantInit(&text);
        // The engine filter holds text only, so numbers are converted: a long 7 becomes "7". What
        // cannot be converted, such as an object without a suitable default value, is refused
        // below.
        const HRESULT hr = ::VariantChangeType(&text, &item, 0, VT_BSTR);
        ::VariantClear(&item);
        if (FAILED(hr)) throw Failure("Select: a FilterData value is not text or a number");
        f.values.push_back(windows::FromBstr(text.bstrVal));
        ::VariantClear(&text);
      }
      // Types and values are paired by position, so two codes with one value cannot be matched and
      // are refused before the selection runs.
      if (f.types.size() != f.values.size()) {
        throw Failure("Select: FilterType and FilterData differ in length");
      }
      filter = std::move(f);
    }
    // Reached only after every argument has been checked, so a malformed filter leaves the set as
    // it was.
    set_->Select(static_cast<int>(args.Long(0)), p1, p2, filter);
  }

  static constexpr Member kMembers[] = {
      {L"Name", 1}, {L"Count", 2}, {L"Item", DISPID_VALUE}, {L"Clear", 3}, {L"Select", 4}};
  std::shared_ptr<host::AcadSelectionSet> set_;
};

class SelectionSetsObject final : public DispatchObject {
 public:
  explicit SelectionSetsObject(std::shared_ptr<host::AcadSelectionSets> sets)
      : DispatchObject("AcadSelectionSets", kMembers, std::size(kMembers)),
        sets_(std::move(sets)) {}

 protected:
  void Call(DISPID id, bool, const Arguments& args, VARIANT* result) override {
    if (id == 1) {
      SetLong(result, sets_->Count());
    } else if (id == DISPID_VALUE) {
      // The mask removes the by-reference flag, so a string passed by reference still counts as a
      // name: 0x4008 & 0x0FFF is 8, which is VT_BSTR. Other types are read as a number and used as
      // a position.
      const VARIANT& index = args.Value(0);
      SetNew<SelectionSetObject>(result, (index.vt & VT_TYPEMASK) == VT_BSTR
                                             ? sets_->Item(args.Text(0))
                                             : sets_->Item(static_cast<int>(args.Long(0))));
    } else if (id == 2) {
      SetNew<SelectionSetObject>(result, sets_->Add(args.Text(0)));
    }
  }

 private:
  static constexpr Member kMembers[] = {{L"Count", 1}, {L"Item", DISPID_VALUE}, {L"Add", 2}};
  std::shared_ptr<host::AcadSelectionSets> sets_;
};

class LayoutObject final : public DispatchObject {
 public:
  explicit LayoutObject(std::shared_ptr<host::AcadLayout> layout)
      : DispatchObject("AcadLayout", kMembers, std::size(kMembers)), layout_(std::move(layout)) {}

 protected:
  void Call(DISPID id, bool put, const Arguments& args, VARIANT* result) override {
    switch (id) {
      case 1:
        layout_->SetWindowToPlot(TwoDoubles(args, 0), TwoDoubles(args, 1));
        return;
      case 2:
        // ConfigName is the one property here that works both ways; the put flag alone tells a
        // write from a read, as both arrive with the same id.
        if (put) {
          layout_->SetConfigName(args.Text(args.Count() - 1));
        } else {
          SetText(result, layout_->ConfigName());
        }
        return;
      case 3:
        // Refusing the read gives the client an error instead of an empty result it might take for
        // a plot type.
        if (!put) throw Failure("AcadLayout.PlotType is only set here");
        layout_->SetPlotType(static_cast<int>(args.Long(args.Count() - 1)));
        return;
      case 4:
        layout_->RefreshPlotDeviceInfo();
        return;
    }
  }

 private:
  static constexpr Member kMembers[] = {
      {L"SetWindowToPlot", 1}, {L"ConfigName", 2}, {L"PlotType", 3}, {L"RefreshPlotDeviceInfo", 4}};
  std::shared_ptr<host::AcadLayout> layout_;
};

class PlotObject final : public DispatchObject {
 public:
  explicit PlotObject(std::shared_ptr<host::AcadPlot> plot)
      : DispatchObject("AcadPlot", kMembers, std::size(kMembers)), plot_(std::move(plot)) {}

 protected:
  void Call(DISPID id, bool, const Arguments& args, VARIANT* result) override {
    // The engine's own success flag is passed on, so a plot can fail without an exception and the
    // client has to look at the returned value.
    if (id == 1) SetBool(result, plot_->PlotToFile(args.Text(0)));
  }

 private:
  static constexpr Member kMembers[] = {{L"PlotToFile", 1}};
  std::shared_ptr<host::AcadPlot> plot_;
};

class PreferencesObject final : public DispatchObject {
 public:
  explicit PreferencesObject(std::shared_ptr<host::AcadDatabasePreferences> preferences)
      : DispatchObject("AcadDatabasePreferences", kMembers, std::size(kMembers)),
        preferences_(std::move(preferences)) {}

 protected:
  // The id is ignored because the table has one member; adding a second one means dispatching on
  // the id first. The layer wrapper below works the same way.
  void Call(DISPID, bool put, const Arguments& args, VARIANT*) override {
    if (!put) throw Failure("AcadDatabasePreferences.Lineweight is only set here");
    preferences_->SetLineweight(static_cast<int>(args.Long(args.Count() - 1)));
  }

 private:
  static constexpr Member kMembers[] = {{L"Lineweight", 1}};
  std::shared_ptr<host::AcadDatabasePreferences> preferences_;
};

class LayerObject final : public DispatchObject {
 public:
  explicit LayerObject(std::shared_ptr<host::AcadLayer> layer)
      : DispatchObject("AcadLayer", kMembers, std::size(kMembers)), layer_(std::move(layer)) {}

 protected:
  void Call(DISPID, bool put, const Arguments& args, VARIANT*) override {
    if (!put) throw Failure("AcadLayer.Lineweight is only set here");
    layer_->SetLineweight(static_cast<int>(args.Long(args.Count() - 1)));
  }

 private:
  static constexpr Member kMembers[] = {{L"Lineweight", 1}};
  std::shared_ptr<host::AcadLayer> layer_;
};

class LayersObject final : public DispatchObject {
 public:
  explicit LayersObject(std::shared_ptr<host::AcadLayers> layers)
      : DispatchObject("AcadLayers", kMembers, std::size(kMembers)), layers_(std::move(layers)) {}

 protected:
  void Call(DISPID id, bool, const Arguments& args, VARIANT* result) override {
    if (id == 1) SetLong(result, layers_->Count());
    if (id == DISPID_VALUE) {
      // The count is asked for again on each call, so the range follows the collection as it is
      // now, not as it was when the wrapper was made.
      SetNew<LayerObject>(result, layers_->Item(Position(args, 0, layers_->Count())));
    }
  }

 private:
  static constexpr Member kMembers[] = {{L"Count", 1}, {L"Item", DISPID_VALUE}};
  std::shared_ptr<host::AcadLayers> layers_;
};

// Pairs one engine document with the session, which it needs to leave the open list on Close and
// to answer Application. The wrapper shares ownership of the document, so it still holds it after
// the session has dropped its entry.
class DocumentObject final : public DispatchObject {
 public:
  DocumentObject(std::shared_ptr<Session> session, std::shared_ptr<host::AcadDocument> document)
      : DispatchObject("AcadDocument", kMembers, std::size(kMembers)),
        session_(std::move(session)),
        document_(std::move(document)) {}

 protected:
  void Call(DISPID id, bool put, const Arguments& args, VARIANT* result) override {
    switch (id) {
      case 1:
        Close(args);
        return;
      case 2:
        SetNew<SelectionSetsObject>(result, document_->SelectionSets());
        return;
      case 3:
        SetText(result, document_->FullName());
        return;
      case 4: {
        const std::string full = document_->FullName();
        // Either separator ends the folder part: "C:\dwg\a.dxf" gives "a.dxf". A name without a
        // separator is returned whole.
        const std::size_t slash = full.find_last_of("\\/");
        SetText(result, slash == std::string::npos ? full : full.substr(slash + 1));
        return;
      }
      case 5:
        if (put) {
          document_->SetActiveSpace(static_cast<int>(args.Long(args.Count() - 1)));
        } else {
          SetLong(result, document_->ActiveSpace());
        }
        return;
      case 6:
        SetNew<BlockObject>(result, document_->ModelSpace());
        return;
      case 7:
        SetNew<BlockObject>(result, document_->PaperSpace());
        return;
      case 8:
        SetNew<LayoutObject>(result, document_->ActiveLayout());
        return;
      case 9:
        SetNew<PlotObject>(result, document_->Plot());
        return;
      case 10:
        SetNew<PreferencesObject>(result, document_->Preferences());
        return;
      case 11:
        SetNew<LayersObject>(result, document_->Layers());
        return;
      case kApplication:
        SetObject(result, session_->application);
        return;
    }
  }

 private:
  // Close([SaveChanges]): a failed save leaves the document open, in the collection.
  void Close(const Arguments& args) {
    // Three states reach the engine: save, do not save, and not specified. Defaulting to false
    // here would lose the last one.
    std::optional<bool> save;
    if (args.Has(0)) save = args.Bool(0);
    // Must come before the removal: if it throws, the loop is never reached and the list still has
    // the document.
    document_->Close(save);
    auto& open = session_->documents;
    for (auto it = open.begin(); it != open.end(); ++it) {
      // Compares the engine objects, not the wrappers, so any wrapper of the document removes the
      // same entry. If the entry is already gone, the loop ends without a change.
      if (*it == document_) {
        open.erase(it);
        // Needed because erase invalidates the iterator.
        break;
      }
    }
  }

  static constexpr Member kMembers[] = {
      {L"Close", 1},        {L"SelectionSets", 2}, {L"FullName", 3},
      {L"Name", 4},         {L"ActiveSpace", 5},   {L"ModelSpace", 6},
      {L"PaperSpace", 7},   {L"ActiveLayout", 8},  {L"Plot", 9},
      {L"Preferences", 10}, {L"Layers", 11},       {L"Application", kApplication},
  };
  std::shared_ptr<Session> session_;
  std::shared_ptr<host::AcadDocument> document_;
};

class DocumentsObject final : public DispatchObject {
 public:
  explicit DocumentsObject(std::shared_ptr<Session> session)
      : DispatchObject("AcadDocuments", kMembers, std::size(kMembers)),
        session_(std::move(session)) {}

 protected:
  void Call(DISPID id, bool, const Arguments& args, VARIANT* result) override {
    auto& open = session_->documents;
    switch (id) {
      case 1: {
        // Open(Name, [ReadOnly], [Password]): the engine opens every drawing for writing.
        if (args.Has(1) && args.Bool(1)) {
          throw Failure("AcadDocuments.Open: this host opens drawings for writing only");
        }
        // If opening throws, nothing has been added yet, so Count and the active document stay as
        // they were.
        std::shared_ptr<host::AcadDocument> document =
            session_->engine->Documents()->Open(args.Text(0));
        // Copies the pointer, so it has to stand before the next line, which moves it away.
        open.push_back(document);
        SetNew<DocumentObject>(result, session_, std::move(document));
        return;
      }
      case 2:
        SetLong(result, static_cast<long>(open.size()));
        return;
      case DISPID_VALUE:
        SetNew<DocumentObject>(
            result, session_,
            open[static_cast<std::size_t>(Position(args, 0, static_cast<int>(open.size())))]);
        return;
      case kApplication:
        SetObject(result, session_->application);
        return;
    }
  }

 private:
  static constexpr Member kMembers[] = {
      {L"Open", 1}, {L"Count", 2}, {L"Item", DISPID_VALUE}, {L"Application", kApplication}};
  std::shared_ptr<Session> session_;
};

// Root of the tree and creator of the Session, which it passes on to the documents collection and
// to document wrappers. Its own Call handles the lifetime of the whole session: Quit closes the
// documents, empties the list and then notifies the owner.
class ApplicationObject final : public DispatchObject {
 public:
  explicit ApplicationObject(std::function<void()> quit)
      : DispatchObject("AcadApplication", kMembers, std::size(kMembers)),
        session_(std::make_shared<Session>()) {
    session_->engine = engine::EngineApplication::Create();
    session_->quit = std::move(quit);
    session_->application = this;
  }

 protected:
  void Call(DISPID id, bool put, const Arguments&, VARIANT* result) override {
    switch (id) {
      case 1:
        SetNew<DocumentsObject>(result, session_);
        return;
      case 2:
        // Calling back() on an empty vector is undefined, so this test must stay ahead of it.
        if (session_->documents.empty()) {
          throw Failure("AcadApplication.ActiveDocument: no drawing is open");
        }
        SetNew<DocumentObject>(result, session_, session_->documents.back());
        return;
      case 3:
        session_->engine->ZoomExtents();
        return;
      case 4:
        // Unsaved changes are discarded, as a quit without asking does.
        for (const auto& document : session_->documents) {
          // The try sits inside the loop so that one document that fails to close does not keep
          // the rest open or stop the quit.
          try {
            document->Close(false);
          } catch (const std::exception&) {
          }
        }
        // Cleared after the loop, since changing the vector while iterating would invalidate the
        // iterators. Wrappers that clients still hold keep their documents alive.
        session_->documents.clear();
        // Runs last, once the list is empty, so the callback can end the host without documents
        // still listed. The client's Quit call is still in progress at this point.
        if (session_->quit) session_->quit();
        return;
      case 5:
        SetText(result, "korvelin-host");
        return;
      case 6:
        SetText(result, "35.0");
        return;
      case 7:
        // A put is accepted silently because clients commonly set Visible after starting a host,
        // and an error would stop them there.
        if (!put) SetBool(result, false);  // there is no window; setting it changes nothing
        return;
      case kApplication:
        SetObject(result, this);
        return;
    }
  }

 private:
  static constexpr Member kMembers[] = {
      {L"Documents", 1},   {L"ActiveDocument", 2},
      {L"ZoomExtents", 3}, {L"Quit", 4},
      {L"Name", 5},        {L"Version", 6},
      {L"Visible", 7},     {L"Application", kApplication},
  };
  // Shared with the documents collection and the document wrappers, so the open list outlives this
  // object for as long as one of them is held.
  std::shared_ptr<Session> session_;
};

}  // namespace

// Each call builds a separate Session, so two applications never see each other's list of open
// documents.
IDispatch* NewApplication(std::function<void()> quit) {
  return new ApplicationObject(std::move(quit));
}

}  // namespace korvelin::standin
