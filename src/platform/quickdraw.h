// The drawing port's calls in one include: ports and off-screen worlds,
// regions, shapes and lines, copies, text and pictures.
#pragma once

#include "platform/copybits.h"
#include "platform/drawing.h"
#include "platform/geometry.h"
#include "platform/picture.h"
#include "platform/port.h"
#include "platform/region.h"
#include "platform/text.h"
