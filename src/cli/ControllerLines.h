#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Standard error shared by the updates of several controllers, each of which writes as a command of its own
// would. Every line gets its controller's prefix. On a terminal each controller keeps one line at the bottom
// for its progress bar, redrawn in place, and the lines that end (messages, the last state of a bar) go above
// that block; otherwise complete lines go out as they come. Safe to use from the controllers' threads.
class ControllerLines {
 public:
  ControllerLines(std::function<void(const std::string&)> write, std::vector<std::string> prefixes,
                  bool terminal);

  // What controller `index` wrote to its standard error.
  void Write(std::size_t index, const std::string& text);

 private:
  void Redraw(const std::vector<std::string>& ended);

  std::mutex lock_;
  std::function<void(const std::string&)> write_;
  std::vector<std::string> prefixes_;
  bool terminal_;
  std::vector<std::string> partial_;  // per controller: what it wrote since its last line ended
  bool blockShown_ = false;
};
