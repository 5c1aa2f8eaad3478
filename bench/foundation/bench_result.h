#pragma once

#include <string>

// One line of the closing table that scripts/bench prints after all the programs: a figure, the
// floor measured beside it in the same run (floor <= 0 when there is none) and the target. With a
// floor the target is the highest ratio figure / floor, else the highest figure; a target <= 0 is
// none (the figure is shown for information). Prints
// "VELMO-RESULT<TAB>name<TAB>figure<TAB>floor<TAB>ratio<TAB>target<TAB>met|MISSED|info" and
// returns whether the target is met.
bool PrintResult(const std::string& name, double figure, double floor, const std::string& unit, double target);
// The same line with a target on the figure itself (limit, in its unit), the floor and ratio shown
// beside it for comparison.
bool PrintResultWithLimit(const std::string& name, double figure, double floor, const std::string& unit, double limit);
