// Modules on POSIX: shared objects loaded with dlopen, modules that register
// themselves with their embedded resources (module_entry.cpp), and resource
// files loaded as data. Each gets a small instance handle, as a DLL's
// instance is its module handle on Windows.
#include "module_registry.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "resources.h"
#include "resources_table.h"
#include "string_results.h"

namespace {

using fio::res::ResourceTable;

// A resource file loaded as data is read whole; a real one is a few KiB.
constexpr off_t kMaxDataModuleSize = 16 * 1024 * 1024;

struct Module {
  std::string path;
  const void* object = nullptr;     // the shared object's link map; null for data
  void* library = nullptr;          // the dlopen handle while LoadLibraryA holds it
  int loads = 0;                    // LoadLibraryA calls not yet freed
  bool registered = false;          // registered by its own module entry
  std::vector<unsigned char> data;  // the bytes of a data module
  std::optional<ResourceTable> resources;

  bool InUse() const { return registered || loads > 0; }
};

class ModuleRegistry {
 public:
  std::mutex mutex;

  Module* Find(HMODULE handle) {
    auto it = modules_.find(ValueOf(handle));
    return it == modules_.end() ? nullptr : &it->second;
  }

  HMODULE FindObject(const void* object) {
    for (auto& [value, module] : modules_) {
      if (module.object == object) return HandleOf(value);
    }
    return nullptr;
  }

  // Handle values fit in 32 bits and are never 0, as on Windows.
  HMODULE Add(Module module) {
    while (modules_.count(next_) != 0) Advance();
    uint32_t value = next_;
    Advance();
    modules_.emplace(value, std::move(module));
    return HandleOf(value);
  }

  void RemoveIfUnused(HMODULE handle) {
    auto it = modules_.find(ValueOf(handle));
    if (it != modules_.end() && !it->second.InUse()) modules_.erase(it);
  }

 private:
  static constexpr uint32_t kFirst = 0x10000;
  static constexpr uint32_t kStep = 0x10;

  static uint32_t ValueOf(HMODULE handle) {
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    return value > UINT32_MAX ? 0 : static_cast<uint32_t>(value);
  }
  static HMODULE HandleOf(uint32_t value) {
    return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(value));
  }
  void Advance() { next_ = next_ > UINT32_MAX - kStep ? kFirst : next_ + kStep; }

  std::map<uint32_t, Module> modules_;
  uint32_t next_ = kFirst;
};

// Never destroyed: modules still loaded at exit unregister after the
// process's static destructors have run.
ModuleRegistry& Registry() {
  static ModuleRegistry* registry = new ModuleRegistry;
  return *registry;
}

// The full name of a module, as Windows gives it: absolute, without "." parts.
std::string FullPath(const std::string& path) {
  std::filesystem::path full = path;
  if (full.is_relative()) {
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    if (!error) full = current / full;
  }
  return full.lexically_normal().string();
}

// The host gives paths; a bare name would mean a search, which is never done.
bool IsModulePath(LPCSTR path) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (std::strchr(path, '/') == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return false;
  }
  return true;
}

const void* LinkMapOf(void* library) {
  struct link_map* map = nullptr;
  if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
  return map;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::optional<std::vector<unsigned char>> ReadDataFile(LPCSTR path) {
  FileDescriptor file(open(path, O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return std::nullopt;
  }
  struct stat info;
  if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size > kMaxDataModuleSize) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return std::nullopt;
  }
  std::vector<unsigned char> bytes(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = read(file.get(), bytes.data() + done, bytes.size() - done);
    if (got <= 0) {
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return std::nullopt;
    }
    done += static_cast<size_t>(got);
  }
  return bytes;
}

HMODULE LoadDataModule(LPCSTR path) {
  if (!IsModulePath(path)) return nullptr;
  std::optional<std::vector<unsigned char>> bytes = ReadDataFile(path);
  if (!bytes) return nullptr;
  Module module;
  module.path = FullPath(path);
  module.data = std::move(*bytes);
  // The table points into module.data, whose buffer moves with the vector.
  module.resources = ResourceTable::Parse(module.data.data(), module.data.size());
  if (!module.resources) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  ModuleRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  return registry.Add(std::move(module));
}

// Copies text into buffer with the truncation of GetModuleFileNameA.
DWORD CopyModuleFileName(const std::string& text, LPSTR buffer, DWORD size) {
  if (text.size() < size) {
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
  }
  if (size > 0) {
    std::memcpy(buffer, text.data(), size - 1);
    buffer[size - 1] = '\0';
  }
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

// A module that registered itself without LoadLibraryA: RTLD_NOLOAD gives a
// handle of the object already there and never loads or runs anything.
void* FindSymbolOfLoadedObject(const std::string& path, LPCSTR name) {
  void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr) return nullptr;
  void* symbol = dlsym(library, name);
  dlclose(library);
  return symbol;
}

// The name without its stdcall decoration "@N" (N the argument bytes in
// decimal), which ELF cannot carry since '@' there starts a symbol version.
std::optional<std::string> UndecoratedName(LPCSTR name) {
  const char* at = std::strrchr(name, '@');
  if (at == nullptr || at == name || at[1] == '\0') return std::nullopt;
  for (const char* digit = at + 1; *digit != '\0'; ++digit) {
    if (*digit < '0' || *digit > '9') return std::nullopt;
  }
  return std::string(name, at);
}

void* FindModuleSymbol(const Module& module, LPCSTR name) {
  if (module.library != nullptr) return dlsym(module.library, name);
  if (module.object != nullptr) return FindSymbolOfLoadedObject(module.path, name);
  return nullptr;
}

std::optional<std::string> ProgramPath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path.string();
}

}  // namespace

namespace fio::res {

LookupResult FindModuleResource(HINSTANCE instance, ResourceType type, uint32_t id,
                                ResourceBytes& found) {
  ModuleRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  Module* module = registry.Find(instance);
  if (module == nullptr) return LookupResult::kNoModule;
  std::optional<ResourceBytes> bytes;
  if (module->resources) bytes = module->resources->Find(type, id);
  if (!bytes) return LookupResult::kNoResource;
  found = *bytes;
  return LookupResult::kFound;
}

}  // namespace fio::res

extern "C" {

HINSTANCE FioRegisterModule(const void* address, const void* resources, SIZE_T size) {
  Dl_info info;
  struct link_map* map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
      map == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::optional<ResourceTable> table;
  if (resources != nullptr || size != 0) {
    table = ResourceTable::Parse(static_cast<const unsigned char*>(resources), size);
    if (!table) {
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
  }
  ModuleRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  HMODULE handle = registry.FindObject(map);
  if (handle == nullptr) {
    Module module;
    module.path = FullPath(info.dli_fname != nullptr ? info.dli_fname : "");
    module.object = map;
    handle = registry.Add(std::move(module));
  }
  Module* module = registry.Find(handle);
  module->registered = true;
  module->resources = std::move(table);
  return handle;
}

void FioUnregisterModule(HINSTANCE instance) {
  ModuleRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  Module* module = registry.Find(instance);
  if (module == nullptr || !module->registered) return;
  module->registered = false;
  module->resources.reset();  // the embedded bytes go away with the object
  registry.RemoveIfUnused(instance);
}

HMODULE LoadLibraryA(LPCSTR path) {
  if (!IsModulePath(path)) return nullptr;
  // Outside the lock: the object's module entry registers it while it loads.
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  const void* object = LinkMapOf(library);
  ModuleRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  HMODULE handle = object != nullptr ? registry.FindObject(object) : nullptr;
  if (handle == nullptr) {
    Module module;
    module.path = FullPath(path);
    module.object = object;
    handle = registry.Add(std::move(module));
  }
  Module* module = registry.Find(handle);
  module->library = library;
  ++module->loads;
  return handle;
}

HMODULE LoadLibraryExA(LPCSTR path, HANDLE reserved, DWORD flags) {
  if (reserved != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if ((flags & LOAD_LIBRARY_AS_DATAFILE) != 0) return LoadDataModule(path);
  return LoadLibraryA(path);
}

BOOL FreeLibrary(HMODULE handle) {
  void* library = nullptr;
  {
    ModuleRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    Module* module = registry.Find(handle);
    if (module == nullptr || (module->object != nullptr && module->loads == 0)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (module->object == nullptr) {  // a data module
      module->loads = 0;
      registry.RemoveIfUnused(handle);
      return TRUE;
    }
    library = module->library;
    if (--module->loads == 0) module->library = nullptr;
    registry.RemoveIfUnused(handle);
  }
  // Outside the lock: the object's module entry unregisters it while it unloads.
  dlclose(library);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE handle, LPCSTR name) {
  // Names only; an ordinal is a value below 0x10000 in place of the pointer.
  if (name == nullptr || reinterpret_cast<uintptr_t>(name) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* symbol = nullptr;
  {
    ModuleRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    Module* module = registry.Find(handle);
    if (module == nullptr) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    symbol = FindModuleSymbol(*module, name);
    // A host written for Windows asks for a stdcall export by its decorated name.
    if (symbol == nullptr) {
      if (std::optional<std::string> undecorated = UndecoratedName(name)) {
        symbol = FindModuleSymbol(*module, undecorated->c_str());
      }
    }
  }
  if (symbol == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

DWORD GetModuleFileNameA(HMODULE handle, LPSTR buffer, DWORD size) {
  if (buffer == nullptr && size > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::optional<std::string> path;
  if (handle == nullptr) {
    path = ProgramPath();
  } else {
    ModuleRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    if (Module* module = registry.Find(handle)) path = module->path;
  }
  if (!path) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  return CopyModuleFileName(*path, buffer, size);
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  std::error_code error;
  std::string current = std::filesystem::current_path(error).string();
  if (error) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return fiowin::CopyWholeString(current, buffer, size);
}

}  // extern "C"
