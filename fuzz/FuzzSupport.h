#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// Aborts with the rule that was broken, so that libFuzzer keeps the input that broke it.
inline void Require(bool condition, const char* rule) {
  if (!condition) {
    std::fprintf(stderr, "violated: %s\n", rule);
    std::abort();
  }
}

// The update file a fuzz run writes and loads: one per process, in the temporary folder, removed when the
// run ends.
inline const std::string& ScratchUpdateFile() {
  struct ScratchFile {
    std::string path =
        (std::filesystem::temp_directory_path() / ("velt4on-fuzz-" + std::to_string(getpid()) + ".LDR"))
            .string();
    ~ScratchFile() { std::remove(path.c_str()); }
  };
  static const ScratchFile file;
  return file.path;
}
