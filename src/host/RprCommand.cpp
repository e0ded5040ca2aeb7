/*
 * Runs an action with a context kept until destruction frees it.
 */
#include "host/RprCommand.h"

#include <cstdlib>

RprCommand::~RprCommand() {
  if (context != nullptr) std::free(context);
}

void RprCommand::run(int value) {
  if (function != nullptr) function(value, context);
}
