#include "app/DisplayLoss.h"

// A Windows desktop does not go away under a running program.
DisplayLossHold::DisplayLossHold() = default;

DisplayLossHold::~DisplayLossHold() = default;

void DisplayLossHold::SetLossAction(void (*)()) {}

bool DisplayLossHold::DisplayLost() {
  return false;
}
