// The byte-level pieces of value images, for the host layers: declared with
// the interpreter, which reads and writes value images too.
#pragma once

#include "interp/workspace/image_words.h"
