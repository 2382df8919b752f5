/*
 * Turns a failure into error information for the calling thread and a code to return.
 * ReportCurrentError picks text and code by the exception's type and leaves the rest to
 * ReportError.
 */
#include "windows/server/error_info.h"

#include <oleauto.h>
#include <wrl/client.h>

#include <exception>
#include <new>

#include "windows/common/text.h"

using Microsoft::WRL::ComPtr;

namespace korvelin::windows {

HRESULT ReportError(REFIID iid, const std::string& description, HRESULT hr) {
  ComPtr<ICreateErrorInfo> create;
  if (SUCCEEDED(::CreateErrorInfo(create.GetAddressOf()))) {
    create->SetGUID(iid);
    const Bstr source(std::string_view("Korvelin"));
    create->SetSource(source.get());
    const Bstr text(description);
    create->SetDescription(text.get());
    ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create.As(&info))) ::SetErrorInfo(0, info.Get());
  }
  // Returned even if no error object could be made; the client then gets the code without the
  // description.
  return hr;
}

HRESULT ReportCurrentError(REFIID iid) {
  try {
    // Rethrowing lets the handlers below sort the exception by type; with none in flight it would
    // end the process. bad_alloc comes first because it is also a std::exception.
    throw;
  } catch (const std::bad_alloc&) {
    return ReportError(iid, "Out of memory", E_OUTOFMEMORY);
  } catch (const std::exception& e) {
    return ReportError(iid, e.what(), E_FAIL);
  } catch (...) {
    return ReportError(iid, "An unexpected failure", E_UNEXPECTED);
  }
}

}  // namespace korvelin::windows
