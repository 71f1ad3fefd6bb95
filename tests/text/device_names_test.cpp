/*
 * Checks is_windows_device_name against a table of file names, one test per row, each with the
 * answer expected.
 */
#include "text/device_names.h"

#include <string>

#include <gtest/gtest.h>

#include "support/row_name.h"

namespace zep {
namespace {

using zep::test::PrintTo;

struct DeviceCase {
    const char* name;
    std::string file;
    bool device;
};

class DeviceNames : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceNames, AreThoseWindowsKeeps) {
    EXPECT_EQ(is_windows_device_name(GetParam().file), GetParam().device);
}

// The rows fix these rules: case doesn't matter, and neither does what follows the first dot or
// the spaces before it, so "CON   .SUM" is a device while "CON  X.SUM" isn't. A port takes exactly
// one digit, 0 included: LPT0 counts, COM10 doesn't. The superscripts one, two and three stand as
// digits, but superscript four (U+2074) does not. A longer word such as CONSOL is an ordinary
// name, though CONIN$ is reserved.
INSTANTIATE_TEST_SUITE_P(Table, DeviceNames,
                         ::testing::Values(DeviceCase{"Console", "CON   .SUM", true},
                                           DeviceCase{"Lower", "nul.SUM", true},
                                           DeviceCase{"Port", "COM1.SUM", true},
                                           DeviceCase{"PortZero", "LPT0", true},
                                           DeviceCase{"Superscript", "COM\u00B9  .SUM", true},
                                           DeviceCase{"SuperscriptTwo", "com\u00B2.log", true},
                                           DeviceCase{"SuperscriptThree", "LPT\u00B3 .SUM", true},
                                           DeviceCase{"SuperscriptFour", "COM\u2074.SUM", false},
                                           DeviceCase{"ConsoleInput", "CONIN$.SUM", true},
                                           DeviceCase{"Longer", "CONSOL.SUM", false},
                                           DeviceCase{"PortTen", "COM10.SUM", false},
                                           DeviceCase{"Ordinary", "README.SUM", false},
                                           DeviceCase{"SpaceInside", "CON  X.SUM", false}),
                         zep::test::RowName());

}  // namespace
}  // namespace zep
