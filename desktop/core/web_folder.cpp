/*
 * Chooses the folder of built pages: an override, then a web folder beside the executable, then
 * the development tree.
 */
#include "core/web_folder.h"

namespace feltwise::desktop {

std::filesystem::path web_folder(const std::filesystem::path& exe, const char* value) {
  if (value && *value) return value;
  const std::filesystem::path dir = exe.parent_path();
  std::error_code ec;
  if (std::filesystem::is_directory(dir / "web", ec)) return dir / "web";
  return (dir / ".." / ".." / "web" / "dist").lexically_normal();
}

}  // namespace feltwise::desktop
