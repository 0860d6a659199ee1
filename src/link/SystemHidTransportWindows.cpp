/*
 * Hands the caller sole ownership of a newly made Windows transport.
 */
#include "link/HidTransportWindows.h"
#include "link/SystemHidTransport.h"

std::unique_ptr<HidTransport> MakeSystemHidTransport() {
  return std::make_unique<HidTransportWindows>();
}
