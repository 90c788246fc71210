// The image tools' usage texts, as the tools and their command-line drivers print them.
#pragma once

#include <string>

namespace tool_usage {

// The extractor's usage: the operation switch lists its four choices, each with the argument it
// takes, before the image path. The \033[1m and \033[0m ANSI escapes turn bold on and off, and
// comparisons keep them byte for byte.
inline const std::string kExtractorUsage =
    "\033[1musage:\033[0m  [extract 'output' | list | read 'file' | version 'output'] 'image'\n"
    "   operation             -> \033[1mswitch\033[0m operation to perform\n"
    "     \033[1mextract\033[0m:\n"
    "      output             -> \033[1mdirectory-path\033[0m output directory\n"
    "     \033[1mlist\033[0m:\n"
    "     \033[1mread\033[0m:\n"
    "      file               -> \033[1mtext\033[0m file path to read from image\n"
    "     \033[1mversion\033[0m:\n"
    "      output             -> \033[1mfile-path\033[0m output file\n"
    "   image                 -> \033[1mfile-path\033[0m image to extract\n";

// tamsel's usage takes three paths in a fixed order. A --help run must print exactly this on
// standard error, and report() below builds every error text around it.
inline const std::string kTamselUsage =
    "\033[1musage:\033[0m  'version' 'data' 'output'\n"
    "   version               -> \033[1mfile-path\033[0m binary version-info\n"
    "   data                  -> \033[1mfile-path\033[0m json data file\n"
    "   output                -> \033[1mfile-path\033[0m json output version-info\n";

}  // namespace tool_usage
