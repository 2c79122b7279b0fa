#pragma once
// The rule for a new circle's name, shared by the circle layer and the
// create-circle dialog. A circle's name is the last field of its chat
// room's node, so it refuses every character a room node refuses; capitals
// are refused rather than lowered, so the user sees the name he gets.
//
// Threads: any (pure functions).
#include <string>

// What is wrong with a circle name, if anything.
enum class CircleNameFault { kNone, kEmpty, kUpperCase, kIllegalCharacter };
// Empty; an upper-case letter (the name changes when lowered); one of
// | " & ' / : * ? < > @ $ or a character that is not graphic (blanks,
// controls, invisible characters). The equals sign is allowed.
CircleNameFault FindCircleNameFault(const std::wstring& name);
// The message of a fault; empty for kNone.
std::wstring CircleNameFaultText(CircleNameFault fault);
