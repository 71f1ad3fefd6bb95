// Every table row has a `name`: it names the row's test, and it is what a
// failure prints of the row. A test file brings the printer into its own
// namespace with `using zep::test::PrintTo;`, where the framework finds it.
#pragma once

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace zep::test {

template <class Row>
requires requires(const Row& row) {
    row.name;
}
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return std::string(row.param.name);
    }
};

}  // namespace zep::test
