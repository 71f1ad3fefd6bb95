// Names the rows of a parameterised table by their `name` field, so that a
// failing row is listed by what it tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace zep::test {

struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return std::string(row.param.name);
    }
};

}  // namespace zep::test
