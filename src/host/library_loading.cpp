// Library loading through the dynamic linker.
#include "host/library_loading.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace zolt {

namespace {

// Opens shared objects with the dynamic linker, translating bundle, framework and code-fragment
// names into file names first, and looks up routines in them. The loaders go through one opening
// helper and return the linker's handle, which the caller passes back for lookups and unloading.
// The bundle and code-fragment unloaders share the plain library's path, while code-fragment
// lookup adds a name limit and a check that the address is executable. Separately, a loaded
// object's call relocations can be checked for missing routines before it is used.
constexpr std::string_view kFramework = ".framework";
constexpr std::string_view kBundle = ".bundle";

// RTLD_NOW makes a missing function fail the open instead of a later call; RTLD_LOCAL keeps the
// symbols from libraries loaded afterwards, so lookups need this handle.
LibHandle open_now(const std::string& path) { return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

// The shared object a framework name stands for: the name before
// ".framework" in its last folder component.
std::string framework_object(std::string_view path) {
  // Cut at the first ".framework", so "/A/Foo.framework/Versions/B" gives "/A/Foo", then "Foo",
  // and at last "libFoo.so".
  std::string_view name = path.substr(0, path.find(kFramework));
  if (const size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (name == "System") return "libc.so.6";
  return "lib" + std::string(name) + ".so";
}

// Whether an address lies in an executable segment of a loaded object.
bool is_code(const void* addr) {
  struct Probe {
    uintptr_t addr;
    bool code = false;
  } probe{reinterpret_cast<uintptr_t>(addr)};
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* p = static_cast<Probe*>(data);
        for (int i = 0; i < info->dlpi_phnum; i++) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_LOAD) continue;
          // Segment addresses are relative to the load base: base 0x7000, p_vaddr 0x1000 and
          // p_memsz 0x200 cover 0x8000 up to but not including 0x8200.
          const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
          if (p->addr >= start && p->addr < start + ph.p_memsz) {
            p->code = (ph.p_flags & PF_X) != 0;
            // A nonzero return ends the walk over the loaded objects; an address found in none
            // leaves `code` false.
            return 1;
          }
        }
        return 0;
      },
      &probe);
  return probe.code;
}

}  // namespace

LibHandle host_load_library(const char* path) {
  if (path == nullptr) return nullptr;
  return open_now(path);
}

std::string last_load_error() {
  const char* e = ::dlerror();
  return e != nullptr ? std::string(e) : std::string();
}

void* host_find_routine(LibHandle lib, const char* name) {
  if (lib == nullptr || name == nullptr) return nullptr;
  return ::dlsym(lib, name);
}

// Walks the object's dynamic section to its PLT relocations and looks up each symbol they need,
// stopping at the first one missing. An address in no loaded object gives false; an object without
// such relocations gives true.
bool host_binds_every_call(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  if (!::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map || !map->l_name) return false;
  // RTLD_NOLOAD only takes another reference to what is already loaded, which the dlclose below
  // gives back. An empty name is the main program, which dlopen takes as null.
  void* self = ::dlopen(map->l_name[0] ? map->l_name : nullptr, RTLD_LAZY | RTLD_NOLOAD);
  if (!self) return false;
  // The dynamic section's addresses, relocated by the linker on most
  // machines and left relative on a few.
  const auto at = [&](ElfW(Addr) p) { return p < map->l_addr ? p + map->l_addr : p; };
  const ElfW(Sym)* symbols = nullptr;
  const char* names = nullptr;
  const uint8_t* relocations = nullptr;
  size_t size = 0, stride = sizeof(ElfW(Rela));
  for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
    switch (d->d_tag) {
      case DT_SYMTAB: symbols = reinterpret_cast<const ElfW(Sym)*>(at(d->d_un.d_ptr)); break;
      case DT_STRTAB: names = reinterpret_cast<const char*>(at(d->d_un.d_ptr)); break;
      case DT_JMPREL: relocations = reinterpret_cast<const uint8_t*>(at(d->d_un.d_ptr)); break;
      case DT_PLTRELSZ: size = d->d_un.d_val; break;
      case DT_PLTREL: stride = d->d_un.d_val == DT_REL ? sizeof(ElfW(Rel)) : sizeof(ElfW(Rela)); break;
      default: break;
    }
  }
  bool all = true;
  if (symbols && names && relocations) {
    for (size_t i = 0; all && i + stride <= size; i += stride) {
      const auto* r = reinterpret_cast<const ElfW(Rel)*>(relocations + i);  // Rela begins as Rel does
      const uint64_t relocation = r->r_info;
      // The symbol index sits above the relocation type: 0x0000000500000007 in 64 bits and 0x507
      // in 32 bits both give 5.
      const size_t index = sizeof(r->r_info) == 8 ? size_t(relocation >> 32) : size_t(relocation >> 8);
      const ElfW(Sym)& sym = symbols[index];
      // Symbols the object defines itself need no lookup, and weak ones may lawfully stay
      // unresolved.
      if (sym.st_shndx != SHN_UNDEF || sym.st_name == 0 || (sym.st_info >> 4) == STB_WEAK) continue;
      const char* name = names + sym.st_name;
      all = ::dlsym(self, name) != nullptr || ::dlsym(RTLD_DEFAULT, name) != nullptr;
    }
  }
  ::dlerror();  // what a lookup that failed left is not kept
  ::dlclose(self);
  return all;
}

int host_unload_library(LibHandle lib) {
  // The linker counts references, so a library opened twice stays loaded until it is closed twice.
  if (lib != nullptr) ::dlclose(lib);
  return 0;
}

LibHandle load_bundle(const char* path) {
  if (path == nullptr) return nullptr;
  const std::string_view p(path);
  // Tested before the length limit, which therefore holds for bundle paths only.
  if (p.find(kFramework) != std::string_view::npos) return open_now(framework_object(p));
  if (p.empty() || p.size() > kBundlePathMax) return nullptr;
  std::string file(p);
  while (file.size() > 1 && file.back() == '/') file.pop_back();
  // "X.bundle/" has lost its slash by now and becomes "X.so", then "./X.so" below.
  if (file.ends_with(kBundle)) file.replace(file.size() - kBundle.size(), kBundle.size(), ".so");
  // A relative path names a file in the current folder, not one on the
  // linker's search path.
  if (file.find('/') == std::string::npos) file = "./" + file;
  return open_now(file);
}

void* bundle_find_routine(LibHandle bundle, const char* name) { return host_find_routine(bundle, name); }

int unload_bundle(LibHandle bundle) { return host_unload_library(bundle); }

LibHandle cfm_load_library(const char* name) {
  if (name == nullptr) return nullptr;
  const std::string_view n(name);
  if (n.empty() || n.size() > kFragmentNameMax) return nullptr;
  if (LibHandle h = open_now(std::string(n))) return h;
  // A name already ending in ".so" gets no second try; "Foo" goes on to "Foo.so". The length limit
  // applies to the name as given, before the suffix.
  if (n.ends_with(".so")) return nullptr;
  return open_now(std::string(n) + ".so");
}

void* cfm_find_routine(LibHandle lib, const char* name) {
  if (lib == nullptr || name == nullptr || std::string_view(name).size() > kSymbolNameMax) return nullptr;
  void* addr = ::dlsym(lib, name);
  if (addr == nullptr) return nullptr;
  // Only code counts as a routine: a data symbol is not found.
  return is_code(addr) ? addr : nullptr;
}

int cfm_unload_library(LibHandle lib) { return host_unload_library(lib); }

}  // namespace zolt
