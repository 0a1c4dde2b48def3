#include "framework/module_runtime.h"

#include "platform/win32.h"

#ifdef _WIN32

// The statically linked C++ runtime's release of its reserve for exceptions
// thrown when memory is short; the runtime itself never frees it.
namespace __gnu_cxx {
void __freeres() noexcept;
}

// The registry of unwind tables of the statically linked unwinder.
extern "C" {
struct UnwindBases {
  void* textBase;
  void* dataBase;
  void* function;
};
const void* _Unwind_Find_FDE(void* pc, UnwindBases* bases);
void __register_frame_info(const void* table, void* record);
void* __deregister_frame_info(const void* table);
}

namespace {

// The module's unwind tables when the module itself registered them (below),
// with room for the registry's record of them (seven pointers in the runtime).
const void* ownFrameTable = nullptr;
alignas(void*) unsigned char ownFrameRecord[16 * sizeof(void*)];

// The start of the module's section that holds address; null when none does.
const void* ImageSectionHolding(HINSTANCE module, const void* address) {
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(headers);
  const auto* at = static_cast<const BYTE*>(address);
  for (WORD i = 0; i < headers->FileHeader.NumberOfSections; ++i, ++section) {
    const BYTE* start = base + section->VirtualAddress;
    if (at >= start && at < start + section->Misc.VirtualSize) return start;
  }
  return nullptr;
}

// On Windows the states live in one TLS index of the module's own, in blocks
// that ended threads leave to the next thread, all freed with the index when the
// module is freed. The compiler's emulated thread-local storage would keep a TLS
// index and a semaphore in the host's process for ever, so the module uses none.
struct ThreadStateBlock {
  ModuleThreadState state;
  ThreadStateBlock* next;
  LONG inUse;
};

// The state of every thread when the process had no TLS index left for the
// module, and of each thread that found no memory for its own: enough for the
// one call at a time that hosts make. A thread keeps the state it got first.
ThreadStateBlock sharedBlock;

constexpr DWORD kIndexNotYetTaken = TLS_OUT_OF_INDEXES;
constexpr DWORD kNoIndexLeft = TLS_OUT_OF_INDEXES - 1;
LONG volatile stateIndex = static_cast<LONG>(kIndexNotYetTaken);
ThreadStateBlock* volatile stateBlocks = nullptr;

// The module's TLS index, taken on first use; kNoIndexLeft when there was none.
DWORD StateIndex() {
  const DWORD index = static_cast<DWORD>(stateIndex);
  if (index != kIndexNotYetTaken) return index;
  DWORD fresh = TlsAlloc();
  if (fresh == TLS_OUT_OF_INDEXES) fresh = kNoIndexLeft;
  const LONG previous = InterlockedCompareExchange(&stateIndex, static_cast<LONG>(fresh),
                                                   static_cast<LONG>(kIndexNotYetTaken));
  if (previous == static_cast<LONG>(kIndexNotYetTaken)) return fresh;
  if (fresh != kNoIndexLeft) TlsFree(fresh);
  return static_cast<DWORD>(previous);
}

bool HasIndex(DWORD index) { return index != kIndexNotYetTaken && index != kNoIndexLeft; }

// A block that no running thread holds, else a new one, else the shared one.
ThreadStateBlock* ClaimBlock() {
  for (ThreadStateBlock* block = stateBlocks; block != nullptr; block = block->next) {
    if (InterlockedCompareExchange(&block->inUse, 1, 0) == 0) {
      block->state = ModuleThreadState();
      return block;
    }
  }
  auto* block = static_cast<ThreadStateBlock*>(
      HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ThreadStateBlock)));
  if (block == nullptr) return &sharedBlock;
  block->inUse = 1;
  ThreadStateBlock* head;
  do {
    head = stateBlocks;
    block->next = head;
  } while (InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&stateBlocks), block,
                                             head) != head);
  return block;
}

}  // namespace

void PrepareModuleRuntime(HINSTANCE module) {
  // The start-up code gives the module's unwind tables to the compiler's runtime
  // DLL when the process has one loaded, and the module's own unwinder never
  // looks there: the module's first exception would end the host. The tables,
  // the section that holds what that DLL finds for the module's code, then go
  // to the module's own unwinder too.
  void* const code = reinterpret_cast<void*>(&PrepareModuleRuntime);
  UnwindBases bases;
  if (_Unwind_Find_FDE(code, &bases) != nullptr) return;
  HMODULE runtime = GetModuleHandleA("libgcc_s_dw2-1.dll");
  if (runtime == nullptr) return;
  auto findEntry = reinterpret_cast<decltype(&_Unwind_Find_FDE)>(
      reinterpret_cast<void (*)()>(GetProcAddress(runtime, "_Unwind_Find_FDE")));
  const void* entry = findEntry != nullptr ? findEntry(code, &bases) : nullptr;
  const void* table = entry != nullptr ? ImageSectionHolding(module, entry) : nullptr;
  if (table == nullptr) return;
  __register_frame_info(table, ownFrameRecord);
  ownFrameTable = table;
}

ModuleThreadState& ThisThreadState() {
  // Exceptions pass through here: the thread's last error survives them.
  const DWORD lastError = GetLastError();
  const DWORD index = StateIndex();
  ThreadStateBlock* block = &sharedBlock;
  if (HasIndex(index)) {
    block = static_cast<ThreadStateBlock*>(TlsGetValue(index));
    if (block == nullptr) {
      block = ClaimBlock();
      TlsSetValue(index, block);
    }
  }
  SetLastError(lastError);
  return block->state;
}

void ReleaseThreadRuntime() {
  const DWORD index = static_cast<DWORD>(stateIndex);
  if (!HasIndex(index)) return;
  auto* block = static_cast<ThreadStateBlock*>(TlsGetValue(index));
  if (block == nullptr || block == &sharedBlock) return;
  TlsSetValue(index, nullptr);
  InterlockedExchange(&block->inUse, 0);
}

void ReleaseModuleRuntime() {
  for (ThreadStateBlock* block = stateBlocks; block != nullptr;) {
    ThreadStateBlock* next = block->next;
    HeapFree(GetProcessHeap(), 0, block);
    block = next;
  }
  stateBlocks = nullptr;
  const DWORD index = static_cast<DWORD>(stateIndex);
  if (HasIndex(index)) TlsFree(index);
  stateIndex = static_cast<LONG>(kIndexNotYetTaken);
  if (ownFrameTable != nullptr) __deregister_frame_info(ownFrameTable);
  ownFrameTable = nullptr;
  __gnu_cxx::__freeres();
}

// The C++ runtime asks for its per-thread exception state here, in place of
// its own that lives in emulated thread-local storage.
extern "C" void* __cxa_get_globals() noexcept { return &ThisThreadState(); }
extern "C" void* __cxa_get_globals_fast() noexcept { return &ThisThreadState(); }

#else

// The system's thread-local storage goes with the shared object.
ModuleThreadState& ThisThreadState() {
  static thread_local ModuleThreadState state;
  return state;
}

void PrepareModuleRuntime(HINSTANCE) {}
void ReleaseThreadRuntime() {}
void ReleaseModuleRuntime() {}

#endif
