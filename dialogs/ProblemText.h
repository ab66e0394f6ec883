// Problems in the user's words: one line for each code.
#pragma once

#include <string>

#include "report/Problem.h"

std::wstring ProblemText(const CProblem &problem);
