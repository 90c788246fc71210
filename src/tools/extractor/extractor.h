// extractor: opens an image archive and extracts, lists, reads or versions its files.
#pragma once

#include "cli/image___extractor___parser.h"

class Extractor {
 public:
  // The whole run over a parsed command line. Returns after success; every failure prints one
  // message on standard error and ends the process with status 1. The archive and its documents
  // stay open and allocated until the process ends.
  // REQUIRES: arguments was filled by image___extractor___do_parse.
  static void entry_point(image___extractor___root_t* arguments);
};
