/*
 * Keeps the list of event sinks for one event interface and gives clients COM enumerators over it.
 * Advise stores a sink as an IDispatch under a new cookie, Unadvise removes it by that cookie, and
 * Sinks hands the current list to the code that raises events. The enumerators work on a list
 * copied when they are made, so later connections don't show up in them. The point has no
 * reference count of its own: its AddRef and Release go to the container.
 */
#include "windows/server/connection_point.h"

#include <algorithm>
#include <new>

#include "windows/server/module.h"
#include "windows/server/module_object.h"

using Microsoft::WRL::ComPtr;

namespace korvelin::windows {
namespace {

// A snapshot enumerator: Next, Skip, Reset and Clone over a fixed list of items, each AddRef'd.
template <typename Enum, typename Item, typename Element>
class SnapshotEnumerator final : public Enum, public ModuleObject {
 public:
  // The position is given only by Clone, so that the copy goes on from where the original stands.
  SnapshotEnumerator(REFIID iid, std::vector<Element> items, std::size_t position = 0)
      : iid_(iid), items_(std::move(items)), position_(position) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    return QueryOne<Enum>(this, iid_, riid, object);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return AddReference(); }
  STDMETHODIMP_(ULONG) Release() override { return ReleaseReference(); }

  STDMETHODIMP Next(ULONG count, Item* out, ULONG* fetched) override {
    // The count may be left out only when one item is asked for, since S_OK or S_FALSE then tells
    // whether it was delivered.
    if (!out || (count > 1 && !fetched)) return E_POINTER;
    ULONG done = 0;
    while (done < count && position_ < items_.size()) {
      Copy(items_[position_++], out[done++]);
    }
    if (fetched) *fetched = done;
    // With three items, Next(2) fills two and returns S_OK; a second Next(2) fills one, sets
    // fetched to 1 and returns S_FALSE.
    return done == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    const std::size_t left = items_.size() - position_;
    // Moving by no more than what is left keeps position_ at or below the size, so the subtraction
    // above can't wrap around.
    position_ += std::min<std::size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(Enum** clone) override {
    if (!clone) return E_POINTER;
    *clone = new (std::nothrow) SnapshotEnumerator(iid_, items_, position_);
    return *clone ? S_OK : E_OUTOFMEMORY;
  }

 private:
  static void Copy(const CONNECTDATA& from, CONNECTDATA& to) {
    to = from;
    // The client releases each pointer it receives, so every copy handed out needs a reference of
    // its own.
    if (to.pUnk) to.pUnk->AddRef();
  }
  static void Copy(const ComPtr<IConnectionPoint>& from, IConnectionPoint*& to) {
    to = from.Get();
    to->AddRef();
  }

  IID iid_;
  std::vector<Element> items_;
  std::size_t position_;
};

using ConnectionsEnumerator = SnapshotEnumerator<IEnumConnections, CONNECTDATA, CONNECTDATA>;
using PointsEnumerator =
    SnapshotEnumerator<IEnumConnectionPoints, IConnectionPoint*, ComPtr<IConnectionPoint>>;

}  // namespace

ConnectionPoint::ConnectionPoint(IConnectionPointContainer* container, REFIID eventInterface)
    : container_(container), eventInterface_(eventInterface) {}

STDMETHODIMP ConnectionPoint::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid != IID_IUnknown && riid != IID_IConnectionPoint) return E_NOINTERFACE;
  *object = static_cast<IConnectionPoint*>(this);
  AddRef();
  return S_OK;
}

// The point is reached through its container, so a client holding only the point must keep the
// whole container alive.
STDMETHODIMP_(ULONG) ConnectionPoint::AddRef() { return container_->AddRef(); }
STDMETHODIMP_(ULONG) ConnectionPoint::Release() { return container_->Release(); }

STDMETHODIMP ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = eventInterface_;
  return S_OK;
}

STDMETHODIMP ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  *container = container_;
  container_->AddRef();
  return S_OK;
}

STDMETHODIMP ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  // The event interface itself, or any IDispatch: events are made by dispatch id.
  ComPtr<IDispatch> dispatch;
  // The second query runs only if the first fails. A sink answering for the event interface can be
  // held as IDispatch because a dispinterface is called through the IDispatch vtable.
  if (FAILED(sink->QueryInterface(eventInterface_,
                                  reinterpret_cast<void**>(dispatch.GetAddressOf()))) &&
      FAILED(
          sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.GetAddressOf())))) {
    return CONNECT_E_CANNOTCONNECT;
  }
  try {
    // The cookie advances only after the entry is stored, so a failed allocation uses none up.
    // Cookies start at 1, which leaves the 0 set above to mean no connection.
    sinks_.emplace_back(nextCookie_, dispatch);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  *cookie = nextCookie_++;
  return S_OK;
}

STDMETHODIMP ConnectionPoint::Unadvise(DWORD cookie) {
  const auto it = std::find_if(sinks_.begin(), sinks_.end(),
                               [cookie](const auto& entry) { return entry.first == cookie; });
  if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
  // Erasing drops the point's reference to the sink and keeps the others in connection order.
  sinks_.erase(it);
  return S_OK;
}

STDMETHODIMP ConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (!connections) return E_POINTER;
  *connections = nullptr;
  try {
    std::vector<CONNECTDATA> data;
    for (const auto& [cookie, sink] : sinks_) data.push_back(CONNECTDATA{sink.Get(), cookie});
    *connections = new ConnectionsEnumerator(IID_IEnumConnections, std::move(data));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

std::vector<ComPtr<IDispatch>> ConnectionPoint::Sinks() const {
  std::vector<ComPtr<IDispatch>> sinks;
  // Each copy holds a reference, so a handler may connect or disconnect sinks while the caller
  // loops over the result. A sink removed meanwhile still stays alive until the copy is gone.
  for (const auto& entry : sinks_) sinks.push_back(entry.second);
  return sinks;
}

HRESULT NewConnectionPointEnumerator(IConnectionPoint* point, IEnumConnectionPoints** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  // The ComPtr in the list takes a reference on the point, and so on its container, for as long as
  // the enumerator lives.
  try {
    *result = new PointsEnumerator(IID_IEnumConnectionPoints, {ComPtr<IConnectionPoint>(point)});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace korvelin::windows
