/*
 * Gives a type's demangled name, or the raw name when demangling fails, and puts "class " before
 * class types, structs included.
 */
#include "win/rtti.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

std::string korvRunTimeTypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   &std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  if (dynamic_cast<const abi::__class_type_info*>(&type)) name.insert(0, "class ");
  return name;
}
