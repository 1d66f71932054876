#pragma once

// Cases of parameterised tests carry their own names, so that failure output and `ctest -R`
// name a case the same way from build to build. A case derives from NamedCase, its name given
// first in each row of the table, and the suite is instantiated with CaseName:
//
//   struct SortCase : NamedCase { std::u16string_view input, expected; };
//   INSTANTIATE_TEST_SUITE_P(Table, SortCases, testing::ValuesIn(cases), CaseName());

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>

struct NamedCase
{
    const char *name = "";

    // Found through the case's base, and preferred to GoogleTest's own printer of any value,
    // which would dump the case's bytes.
    template<typename Case>
    requires std::derived_from<Case, NamedCase>
    friend void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }
};

// The name of each case: its own.
struct CaseName
{
    template<typename Case>
    std::string operator()(const testing::TestParamInfo<Case> &info) const
    {
        return info.param.name;
    }
};
