// Builder misuse that ends the process: the line must reach standard output although it is a
// pipe and the process ends through abort.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "support/subprocess.h"

namespace {

// out must match exactly; err needs only to contain its text, so an empty err matches any error
// output.
struct Case {
  const char* probe;
  const char* out;  // exactly
  const char* err;  // contained
};

// Runs each probe from misuse_probe.cpp as a child process at MISUSE_PROBE_PATH with standard
// output on a pipe.
TEST(MisuseEndsTheProcess, PrintedLineSurvivesAPipe) {
  const Case cases[] = {
      {"command-root-without-variant", "Property not assigned: _type\n", ""},
      {"command-read-log-without-records", "Property not assigned: _records\n", ""},
      {"command-assignment-releases-old-node", "Property not assigned: _records\n", ""},
      {"command-second-variant-uncaught", "Reassigning property: _type\n", ""},
      {"command-as-readable-before-finalize", "", "Assertion `this->meta_data_processed' failed."},
      {"request-rename-without-new-name", "Property not assigned: _new_name\n", ""},
      {"request-rename-without-old-name", "Property not assigned: _old_name\n", ""},
      {"request-upload-without-image-size", "Property not assigned: _image_size\n", ""},
      {"request-finalize-open-uncaught", "Writable API still open: Cvantor_protocol_request\n", ""},
      {"object-log-record-empty", "Property not assigned: _channel\n", ""},
      {"object-job-without-state", "Property not assigned: _state\n", ""},
      {"object-linked-without-version", "Property not assigned: _version\n", ""},
      {"reply-failure-without-reason", "Property not assigned: _reason\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.probe);
    test_support::ProcessResult result = test_support::run_process({MISUSE_PROBE_PATH, c.probe});
    // The probe must end by a signal, not by exiting, and that signal must be SIGABRT.
    EXPECT_FALSE(result.exited) << "status " << result.status;
    EXPECT_EQ(result.status, SIGABRT);
    // The misuse line must still reach the pipe although the process aborts right after printing
    // it.
    EXPECT_EQ(result.out, c.out);
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  }
}

}  // namespace
