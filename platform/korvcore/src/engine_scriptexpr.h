#pragma once
// The script manager's expression language and its modules (engine_scriptexpr.cpp).
//
// Expressions:
//   - literals: integers (32 bits; larger ones become doubles), decimals ("2.5", "1e3"), strings in
//     double quotes ("" stands for one quote), True and False (any letter case);
//   - arithmetic: + - * / on numbers (/ always gives a double; dividing by 0 fails), unary -;
//     + of two strings joins them;
//   - comparison: = <> < <= > >= of two numbers or two strings (exact text), giving a boolean;
//   - concatenation: a & b joins the text forms of any two values;
//   - parentheses; calls of module functions: Name(arguments), Module.Name(arguments), and Name
//     alone for a parameter of the function being evaluated or a function without parameters.
// Names ignore letter case. A text that does not parse fails ("Syntax error ..."), as do unknown
// names, wrong argument counts, mixed kinds in a comparison or arithmetic on text, and calls nested
// deeper than 64.
//
// Modules: a module is a named set of functions, each one line "Function Name(p1, p2) = expression"
// (blank lines and lines starting with ' are skipped). Its source is the path of a file holding
// such lines when one exists under that name, otherwise the lines themselves. A module whose
// source does not parse is not loaded; a name already loaded keeps its first module.
#include <string>

#include "korvcore/engine.h"
#include "value_model.h"

namespace korv::engine::scriptexpr {

// The value of `text` over the loaded modules' functions; false with `error` set on failure.
bool evaluate(const std::u16string& text, values::Value& out, std::u16string& error);

// Loads a module under `name`; true when it is loaded now or was already.
bool loadModule(const std::u16string& source, const std::u16string& name, std::u16string& error);

// The collection object of the loaded modules ("Item"(name), "Load"(source, name), "Count"), count 1.
mzEngineUnknownI* newModuleCollection();

// Forgets every module (the component table's reset).
void resetModules();

}  // namespace korv::engine::scriptexpr
