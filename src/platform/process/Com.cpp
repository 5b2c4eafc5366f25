/*
 * Keeps the COM state of the program entry in process globals. Call counts and option values live
 * in g_record under g_mutex, and each thread's apartment lives in a thread_local. Most calls first
 * read a result code from the current machine's com settings and return it when it is a failure.
 * Every GlobalOptions object reads and writes the one shared option map, so all instances see the
 * same values. GetComCallRecord returns a copy of the record, and ResetComForTesting clears it.
 */
#include "platform/process/Com.h"

#include <mutex>

#include "platform/machine/Machine.h"

namespace pal {
namespace {

std::mutex g_mutex;
ComCallRecord g_record;  // guarded by g_mutex

enum class Apartment { None, SingleThreaded, MultiThreaded };
thread_local Apartment t_apartment = Apartment::None;

// Its address is the only cookie ever handed out, so cookies are interchangeable and only the
// count matters.
int g_cookieTarget = 0;

class GlobalOptions final : public IGlobalOptions {
 public:
  HRESULT Set(GLOBALOPT_PROPERTIES property, ULONG_PTR value) override {
    const HRESULT hr = CurrentMachine()->com.globalOptionsSet;
    if (FAILED(hr)) return hr;
    // Accepts properties 1 through 5.
    if (property < COMGLB_EXCEPTION_HANDLING || property > COMGLB_UNMARSHALING_POLICY) return E_INVALIDARG;
    // Only exception handling limits its value, to 0 through 2; any value is stored for the other
    // properties.
    if (property == COMGLB_EXCEPTION_HANDLING && value > COMGLB_EXCEPTION_DONOT_HANDLE_ANY) return E_INVALIDARG;
    std::lock_guard lock(g_mutex);
    g_record.globalOptions[property] = value;
    return S_OK;
  }

  HRESULT Query(GLOBALOPT_PROPERTIES property, ULONG_PTR* value) override {
    if (value == nullptr) return E_POINTER;
    std::lock_guard lock(g_mutex);
    auto it = g_record.globalOptions.find(property);
    *value = it == g_record.globalOptions.end() ? 0 : it->second;
    return S_OK;
  }
};

}  // namespace

HRESULT CoIncrementMTAUsage(CO_MTA_USAGE_COOKIE* cookie) {
  if (cookie == nullptr) return E_INVALIDARG;
  *cookie = nullptr;
  const HRESULT hr = CurrentMachine()->com.mtaUsage;
  if (FAILED(hr)) return hr;
  std::lock_guard lock(g_mutex);
  ++g_record.mtaUsageIncrements;
  *cookie = &g_cookieTarget;
  return S_OK;
}

HRESULT CoDecrementMTAUsage(CO_MTA_USAGE_COOKIE cookie) {
  std::lock_guard lock(g_mutex);
  // A foreign cookie, or more decrements than increments, is rejected, so the count never goes
  // below zero.
  if (cookie != &g_cookieTarget || g_record.mtaUsageIncrements == 0) return E_INVALIDARG;
  --g_record.mtaUsageIncrements;
  return S_OK;
}

HRESULT CoInitializeEx(void* reserved, DWORD coInit) {
  {
    std::lock_guard lock(g_mutex);
    // Recorded before any check, so failed calls are counted too.
    ++g_record.initializeCalls;
    g_record.lastInitializeFlags = coInit;
  }
  if (reserved != nullptr) return E_INVALIDARG;
  const HRESULT hr = CurrentMachine()->com.initialize;
  if (FAILED(hr)) return hr;
  // Only the apartment bit decides; any flags without it mean multithreaded.
  const Apartment wanted = (coInit & COINIT_APARTMENTTHREADED) ? Apartment::SingleThreaded : Apartment::MultiThreaded;
  if (t_apartment == Apartment::None) {
    t_apartment = wanted;
    return S_OK;
  }
  // A failed call leaves the thread's apartment unset.
  return t_apartment == wanted ? S_FALSE : RPC_E_CHANGED_MODE;
}

HRESULT CoCreateInstance(const GUID& clsid, ComObject* outer, DWORD clsContext, std::shared_ptr<ComObject>* object) {
  if (object == nullptr) return E_POINTER;
  // Cleared first, so every failure leaves *object null.
  object->reset();
  if (clsid != CLSID_GlobalOptions) return REGDB_E_CLASSNOTREG;
  if (outer != nullptr) return MakeHr(0x80040110);  // CLASS_E_NOAGGREGATION
  if ((clsContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  const HRESULT hr = CurrentMachine()->com.globalOptionsCreate;
  if (FAILED(hr)) return hr;
  {
    std::lock_guard lock(g_mutex);
    ++g_record.globalOptionsCreated;
  }
  *object = std::make_shared<GlobalOptions>();
  return S_OK;
}

ComCallRecord GetComCallRecord() {
  std::lock_guard lock(g_mutex);
  return g_record;
}

void ResetComForTesting() {
  std::lock_guard lock(g_mutex);
  g_record = {};
  // Only the calling thread's apartment is cleared; other threads keep theirs.
  t_apartment = Apartment::None;
}

}  // namespace pal
