#include "base/heap.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace feltwise {

void use_huge_page_heap(char** argv) {
  constexpr std::string_view kTunable = "glibc.malloc.hugetlb";
  if (std::getenv("FELTWISE_NO_HUGEPAGES") != nullptr) return;
  const char* current = std::getenv("GLIBC_TUNABLES");
  const std::string_view tunables = current != nullptr ? current : "";
  if (tunables.find(kTunable) != std::string_view::npos) return;
  // Under valgrind or heaptrack the program must keep running inside the tool.
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload != nullptr) {
    const std::string_view p = preload;
    if (p.find("vgpreload") != std::string_view::npos ||
        p.find("heaptrack") != std::string_view::npos)
      return;
  }
  std::string value = tunables.empty() ? std::string() : std::string(tunables) + ":";
  value += std::string(kTunable) + "=1";
  if (::setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
  ::execv("/proc/self/exe", argv);
  // exec failed: carry on with the ordinary heap; the setting is harmless for children.
}

}  // namespace feltwise
