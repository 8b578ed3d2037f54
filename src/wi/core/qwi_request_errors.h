// The line a failed window-interface request shows before its APL error,
// naming what was wrong: a name that is no class, property, method or
// event, one the object's class does not have, a value a property does not
// take, an object that does not exist, a name already in use, a placement
// refused, something the terminal session cannot do. The texts are UTF-8;
// a request keeps the first line said (QwiObj::Explain).
#pragma once

#include <string>
#include <string_view>

#include "wi/core/qwi_obj.h"

namespace zolt {

// The class an object was made as ("Button"); "System" for the root.
std::string QwiClassText(const QwiObj* obj);
// A dotted name (the top-level name and the path below it, internal code).
std::string QwiDottedName(const Text& top, const Text& path);

// The line for a property, method or event `name` (as the request carries
// it: 7-bit, lower case) that answered `rc` on `obj`; `number` is the
// property's (-1 for a name in no table, an event's 999 for none), `event`
// whether it named an event, `with_value` whether a value was given. Empty
// when the answer says enough by itself (WS FULL, INTERRUPT, ...). A name
// the class has, refused for a reason the request layer cannot tell, is
// named with the object ("execute refused by T (APL)").
std::string PropertyErrorLine(const QwiObj& obj, std::string_view name, int32_t number, bool event,
                              bool with_value, int rc);

// What a property takes, as the line names it ("2 or 4 numbers"); empty for
// a property without a general description.
std::string_view QwiValueDescription(int32_t number);

// The line of a class that needs the environment, in the terminal session
// ("The menu bar needs the environment (zolt)").
std::string NeedsEnvironmentLine(std::string_view what);
// The line of a box or dialog refused where nobody is there to answer it
// (zolt -offscreen): it has no answer that changes nothing, OK alone or
// Cancel ("the message box has no OK alone or Cancel, and nobody is there
// to answer it").
std::string NobodyToAnswerLine(std::string_view what);
// Whether the program runs without the environment (the terminal session,
// which has no application object): no menu bar, no message boxes or
// dialogs a person answers.
bool WithoutEnvironment();

}  // namespace zolt
