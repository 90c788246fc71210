// The server side of the client benchmarks, on loopback. It stands in for the application
// server, which is outside this system.
//
//   bench_sink upload [REQUEST_FILE]  one connection: a framed upload request, then the image
//                                     bytes it announces (dropped), then a success reply; the
//                                     request's payload is saved to REQUEST_FILE when given
//   bench_sink logs N                 one connection: any framed request, then an upgrade, a
//                                     running stack and N log records sent back to back
//
// Prints "port <n>" when it listens and exits after the connection.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korrin/app_server/app_server.h"
#include "korrin/app_server/wire.h"

using namespace korrin_test;

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: %s upload [REQUEST_FILE] | logs N\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  Script script;
  if (mode == "upload") {
    const std::string request_file = argc == 3 ? argv[2] : "";
    script.run([request_file](Connection& connection) {
      Bytes request;
      if (!connection.read_frame(&request)) return false;
      std::string line = wire::describe_request(request);
      if (line.rfind("upload ", 0) != 0) {
        fprintf(stderr, "bench_sink: not an upload request: %s\n", line.c_str());
        return false;
      }
      if (!request_file.empty()) {
        FILE* file = fopen(request_file.c_str(), "wb");
        if (file == nullptr || fwrite(request.data(), 1, request.size(), file) != request.size()) return false;
        fclose(file);
      }
      uint64_t size = strtoull(line.c_str() + line.rfind(' ') + 1, nullptr, 10);
      return connection.discard_raw(size) && connection.send_frame(wire::reply_empty());
    });
  } else if (mode == "logs" && argc == 3) {
    const unsigned long count = strtoul(argv[2], nullptr, 10);
    Bytes stream;
    auto frame = [&stream](const Bytes& payload) {
      const uint32_t length = static_cast<uint32_t>(payload.size());
      const char header[4] = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                              static_cast<char>(length >> 8), static_cast<char>(length)};
      stream.append(header, 4);
      stream += payload;
    };
    frame(wire::reply_upgrade());
    frame(wire::stack_status(wire::StackState::running));
    const Bytes record = wire::log_record(wire::Channel::text, wire::kUnixEpochJulian + 1700000000,
                                          "GET /orders/42 200 1532 bytes in 3 ms");
    for (unsigned long i = 0; i < count; ++i) frame(record);
    script.expect_frame().send_raw(stream);
  } else {
    fprintf(stderr, "bench_sink: unknown mode\n");
    return 2;
  }
  AppServer server;
  printf("port %d\n", server.port());
  fflush(stdout);
  server.serve_here([&script] { return script; }, 1);
  return 0;
}
