// Whether the asynchronous socket layer has let go of everything, for the end of a test or a
// load run. Needs nothing but the layer.
#pragma once

#include "toolbox/socketio.h"
#include "toolbox/socketio_diagnostics.h"

namespace socketio_test {

// True when no listener, client or endpoint is registered and no descriptor lingers.
inline bool layer_is_empty() {
  using SocketASync::pending_state;
  using SocketASync::running_state;
  return pending_state.listeners.empty() && pending_state.clients.empty() &&
         pending_state.endpoints.empty() && running_state.listeners.empty() &&
         running_state.clients.empty() && running_state.endpoints.empty() &&
         SocketASync::lingering_count() == 0;
}

}  // namespace socketio_test
