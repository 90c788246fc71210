// tamsel: resolves the stable version of each system type of an image into a JSON
// version-information file.
#pragma once

#include "cli/image___tamsel___parser.h"

// The whole run over a parsed command line. Returns after success; every failure prints one
// message on standard error and ends the process with status 1. The output file is created
// only once every system type has been resolved.
// REQUIRES: arguments was filled by image___tamsel___do_parse.
void entry_point(image___tamsel___root_t* arguments);
