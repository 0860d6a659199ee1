/*
 * Works out where a program's settings file lives and prepares its directory.
 * SettingsPathForProgram gathers the facts about the user and the program's directory, and
 * ChooseSettingsPath decides from its arguments alone. Choosing a path creates no settings
 * directory; MakeSettingsDirectory does that separately.
 */
#include "settings/SettingsLocation.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "lang/Utf8Path.h"
#include "settings/PathSeparators.h"

namespace {

// Where the name of the file or directory at the end of `path` starts.
std::size_t NameStart(const std::string& path) {
  return path.find_last_of(kPathSeparators) + 1;  // npos + 1 is 0
}

}  // namespace

std::string SettingsPathFor(const std::string& programPath) {
  const std::size_t nameStart = NameStart(programPath);
  const std::size_t dot = programPath.find_last_of('.');
  // A dot in a directory name is no extension: "/a.b/tool" has its last dot before the name, so
  // the result is "/a.b/tool.ini".
  const std::size_t baseEnd = (dot != std::string::npos && dot >= nameStart) ? dot : programPath.size();
  return programPath.substr(0, baseEnd) + ".ini";
}

bool IsSystemProgramDirectory(const std::string& directory) {
  for (const std::string_view root : {"/usr", "/bin", "/sbin", "/opt", "/snap"}) {
    // The root must end at a separator or at the end of the text: "/usr/bin" matches, "/usrdata"
    // does not.
    if (directory.starts_with(root) && (directory.size() == root.size() || directory[root.size()] == '/')) {
      return true;
    }
  }
  return false;
}

std::string ChooseSettingsPath(const std::string& programPath, const std::string& configDirectory,
                               bool programDirectoryIsUsers) {
  const std::string besideProgram = SettingsPathFor(programPath);
  if (programDirectoryIsUsers) {
    return besideProgram;
  }
  // Also guards the back() call below, which needs a non-empty string.
  if (configDirectory.empty()) {
    return {};
  }
  const std::string name = besideProgram.substr(NameStart(besideProgram));
  const bool separated = kPathSeparators.find(configDirectory.back()) != std::string_view::npos;
  return configDirectory + (separated ? "" : std::string(1, kPathSeparators.front())) + name;
}

std::string SettingsPathForProgram(const std::string& programPath) {
  // "/opt/tool" starts its name at 5 and gives "/opt"; "/tool" starts at 1 and gives "/".
  const std::size_t nameStart = NameStart(programPath);
  // The root directory keeps its separator; a bare name is in the current directory.
  const std::string directory = nameStart == 0   ? std::string(".")
                                : nameStart == 1 ? programPath.substr(0, 1)
                                                 : programPath.substr(0, nameStart - 1);
  return ChooseSettingsPath(programPath, UserConfigDirectory(), DirectoryIsUsers(directory));
}

bool MakeSettingsDirectory(const std::string& path) {
  const std::size_t nameStart = NameStart(path);
  if (nameStart == 0) {
    return true;
  }
  const std::filesystem::path directory = PathFromUtf8(path.substr(0, nameStart));
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  // Decides the result by what exists now, so an error from the creation is not looked at.
  return std::filesystem::is_directory(directory, error);
}
