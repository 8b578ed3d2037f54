// The window interface reads nested arguments through the host's value
// view.
#pragma once

#include "host/value_view.h"
