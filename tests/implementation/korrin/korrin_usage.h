// korrin's usage text, as "--help" prints it and every refused command line ends with.
#pragma once

#include <string>

namespace korrin_test {

// Exact bytes of the usage text: "\033[1m" turns bold on and "\033[0m" resets it, wrapping the
// program's name, each argument's kind and each of the six action names (delete, list, rename,
// replace, select, upload). Tests compare korrin's output with this string byte for byte, so any
// change to spacing or escapes here must match korrin's own text. Declared inline, so every
// translation unit that includes the header shares one object.
inline const std::string kUsage =
    "\033[1musage:\033[0m  'socket' [--batch] [delete 'stack name' | list | rename 'old name' 'new name'"
    " | replace 'stack name' 'image' | select 'stack name' | upload 'stack name' 'image']\n"
    "   socket                -> \033[1mtcp-ip tcp-port\033[0m socket to send management request to\n"
    "   --batch               -> \033[1moption\033[0m run in batch mode, suppressing verbose output and any"
    " form of prompts\n"
    "   action                -> \033[1mswitch\033[0m action to perform\n"
    "     \033[1mdelete\033[0m:\n"
    "      stack name         -> \033[1mtext\033[0m the name of the stack to delete\n"
    "     \033[1mlist\033[0m:\n"
    "     \033[1mrename\033[0m:\n"
    "      old name           -> \033[1mtext\033[0m the name of the stack to rename\n"
    "      new name           -> \033[1mtext\033[0m the name to rename the stack to\n"
    "     \033[1mreplace\033[0m:\n"
    "      stack name         -> \033[1mtext\033[0m the name of the stack to replace\n"
    "      image              -> \033[1mfile-path\033[0m the image to upload\n"
    "     \033[1mselect\033[0m:\n"
    "      stack name         -> \033[1mtext\033[0m the name of the stack to target\n"
    "     \033[1mupload\033[0m:\n"
    "      stack name         -> \033[1mtext\033[0m the name of the stack to create\n"
    "      image              -> \033[1mfile-path\033[0m the image to upload\n";

}  // namespace korrin_test
