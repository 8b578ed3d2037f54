// The classes that ⎕WI can create: where each may be placed (at top level,
// below another object) and its constructor. A class's constructor is
// registered by the part of the system that builds the class; a class that
// has none here answers NONCE ERROR when a program creates it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "wi/core/qwi_obj.h"

namespace zolt {

// Makes an object of the class with its name below its parent (the system
// object for a top-level object); throws an int, or gives null, when it
// cannot.
using QwiConstructor = std::function<QwiObj*(APLTask* task, const Text& name, QwiObj* parent)>;

inline constexpr int kQwiClassNumbers = 61;

enum QwiPlacement : uint8_t { kNowhere = 0, kTop = 1, kChild = 2, kTopOrChild = 3 };

// Where an object of each class number may be created.
QwiPlacement qwi_placement(int32_t class_number);
// Whether the class may be created below an object of class `parent`
// (given whether the parent has a control).
bool qwi_placement_allowed(int32_t new_class, int32_t parent_class, bool parent_has_control);

// Registers (or with an empty constructor, removes) the constructor of a
// class number.
void RegisterQwiClass(int32_t class_number, QwiConstructor constructor);
const QwiConstructor* FindQwiConstructor(int32_t class_number);

// The lowest number from `from` up that is not among `used` (a window's tie
// number: one sort of the numbers in use rather than a walk per clash).
int32_t LowestFreeNumber(std::vector<int32_t> used, int32_t from);

}  // namespace zolt
