#pragma once
// Run-time type names spelled the way the add-in's host platform spells them: the readable name of
// the type, prefixed "class " for class types. Struct and class cannot be told apart from the
// type information here, so every class type reads "class ".
#include <string>
#include <typeinfo>

std::string korvRunTimeTypeName(const std::type_info& type);
