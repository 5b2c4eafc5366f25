// The COM calls of the program entry: the process-wide multithreaded apartment's usage count, a thread's
// apartment, and the global options object. There is no real COM here: the calls keep the state that
// COM would keep, record what was asked (ComCallRecord, for tests), and fail when the machine says so.
// Any thread; the apartment kind is per thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "platform/process/Win32Types.h"
#include "platform/runtime/Errors.h"

namespace pal {

struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::uint8_t Data4[8] = {};
  friend bool operator==(const GUID&, const GUID&) = default;
};

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

using CO_MTA_USAGE_COOKIE = void*;

// Keeps the process's multithreaded apartment alive until the cookie is given back.
HRESULT CoIncrementMTAUsage(CO_MTA_USAGE_COOKIE* cookie);
HRESULT CoDecrementMTAUsage(CO_MTA_USAGE_COOKIE cookie);
// S_OK the first time on a thread, S_FALSE again in the same kind, RPC_E_CHANGED_MODE in another kind.
HRESULT CoInitializeEx(void* reserved, DWORD coInit);

// The root of the stand-in's COM objects; interfaces derive from it virtually.
class ComObject {
 public:
  virtual ~ComObject() = default;
};

enum GLOBALOPT_PROPERTIES : int {
  COMGLB_EXCEPTION_HANDLING = 1,
  COMGLB_APPID = 2,
  COMGLB_RPC_THREADPOOL_SETTING = 3,
  COMGLB_RO_SETTINGS = 4,
  COMGLB_UNMARSHALING_POLICY = 5,
};
enum GLOBALOPT_EH_VALUES : int {
  COMGLB_EXCEPTION_HANDLE = 0,
  COMGLB_EXCEPTION_DONOT_HANDLE_FATAL = 1,
  COMGLB_EXCEPTION_DONOT_HANDLE_ANY = 2,
};

class IGlobalOptions : public virtual ComObject {
 public:
  static constexpr GUID IID{0x0000015B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  virtual HRESULT Set(GLOBALOPT_PROPERTIES property, ULONG_PTR value) = 0;
  virtual HRESULT Query(GLOBALOPT_PROPERTIES property, ULONG_PTR* value) = 0;
};

constexpr GUID CLSID_GlobalOptions{0x0000034B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Creates an object of a class this machine knows (only the global options object) and answers it as
// the interface asked for: REGDB_E_CLASSNOTREG for another class, E_NOINTERFACE for another interface.
HRESULT CoCreateInstance(const GUID& clsid, ComObject* outer, DWORD clsContext, std::shared_ptr<ComObject>* object);

template <typename Interface>
HRESULT CoCreateInstance(const GUID& clsid, ComObject* outer, DWORD clsContext, std::shared_ptr<Interface>* object) {
  if (object == nullptr) return E_POINTER;
  object->reset();
  std::shared_ptr<ComObject> created;
  const HRESULT hr = CoCreateInstance(clsid, outer, clsContext, &created);
  if (FAILED(hr)) return hr;
  *object = std::dynamic_pointer_cast<Interface>(created);
  return *object ? S_OK : E_NOINTERFACE;
}

// Views an object through another of its interfaces: S_OK, or E_NOINTERFACE with *out null.
template <typename Interface, typename From>
HRESULT QueryInterface(const std::shared_ptr<From>& object, std::shared_ptr<Interface>* out) {
  if (out == nullptr) return E_POINTER;
  *out = std::dynamic_pointer_cast<Interface>(object);
  return *out ? S_OK : E_NOINTERFACE;
}

// What the process has asked of COM so far.
struct ComCallRecord {
  int mtaUsageIncrements = 0;  // successful CoIncrementMTAUsage calls not given back
  int initializeCalls = 0;     // CoInitializeEx calls, successful or not
  DWORD lastInitializeFlags = 0;
  int globalOptionsCreated = 0;
  std::map<GLOBALOPT_PROPERTIES, ULONG_PTR> globalOptions;  // values set successfully
};
ComCallRecord GetComCallRecord();
// For tests: forgets everything asked so far (the calling thread's apartment included).
void ResetComForTesting();

}  // namespace pal
