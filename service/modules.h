#pragma once

#include "method.h"

#include <vector>

// Every module of the service, in the order their tables are created.
const std::vector<const Module *> &serviceModules();
