// The connection point of the event interface: sinks connect with Advise and go with Unadvise,
// and each event is an IDispatch call into every connected sink, in the order they connected.
// With the enumerators a client lists the connection points of the object and the connections of
// the point.
//
// The point refers to its container without holding it (the container owns the point).
// Apartment-threaded: events are raised on the thread of the run.
#pragma once

#include <windows.h>

#include <ocidl.h>
#include <olectl.h>
#include <wrl/client.h>

#include <atomic>
#include <utility>
#include <vector>

namespace korvelin::windows {

class ConnectionPoint final : public IConnectionPoint {
 public:
  ConnectionPoint(IConnectionPointContainer* container, REFIID eventInterface);
  virtual ~ConnectionPoint() = default;

  // IUnknown: the point's references keep its container alive.
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IConnectionPoint
  STDMETHODIMP GetConnectionInterface(IID* iid) override;
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override;
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
  STDMETHODIMP Unadvise(DWORD cookie) override;
  STDMETHODIMP EnumConnections(IEnumConnections** connections) override;

  // The sinks connected now, in connection order.
  std::vector<Microsoft::WRL::ComPtr<IDispatch>> Sinks() const;

 private:
  IConnectionPointContainer* container_;
  IID eventInterface_;
  std::vector<std::pair<DWORD, Microsoft::WRL::ComPtr<IDispatch>>> sinks_;
  DWORD nextCookie_ = 1;
};

// An enumerator over one connection point, for EnumConnectionPoints.
HRESULT NewConnectionPointEnumerator(IConnectionPoint* point, IEnumConnectionPoints** result);

}  // namespace korvelin::windows
