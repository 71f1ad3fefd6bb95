# How the tests run Windows programs: wine, with a prefix of the project's
# own (build/wine), so that no test touches ~/.wine or a user's other wine
# programs, and without wine's own diagnostics.
set(ZEP_WINE /usr/lib/wine/wine64 CACHE FILEPATH "wine, to run ZEP.EXE and its tests")
set(ZEP_WINE_PREFIX ${PROJECT_SOURCE_DIR}/build/wine CACHE PATH "The tests' wine prefix")
# The tests' environment as test properties: one value each, since a list
# would be split into words of the property list by gtest_discover_tests,
# and the words after its first (WINEDEBUG, and the fixture that brings
# ZEP.EXE up to date) read as property names and lost.
set(ZEP_WINE_ENVIRONMENT ENVIRONMENT "WINEPREFIX=${ZEP_WINE_PREFIX}"
    ENVIRONMENT_MODIFICATION "WINEDEBUG=set:-all")
# Listing the tests runs the program too, outside the tests' environment.
set(ZEP_WINE_COMMAND env WINEPREFIX=${ZEP_WINE_PREFIX} WINEDEBUG=-all ${ZEP_WINE})
