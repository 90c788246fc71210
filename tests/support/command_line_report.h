// What the programs print on standard error when their command line is refused.
#pragma once

#include <string>

namespace test_support {

// The whole report: message, the echoed arguments, the caret line under the fault, then usage.
inline std::string parse_report(const std::string& usage, const std::string& message,
                                const std::string& echo, const std::string& caret) {
  return "unable to parse arguments: " + message + "\n\n" + echo + "\n" + caret + "\n\n" + usage;
}

}  // namespace test_support
