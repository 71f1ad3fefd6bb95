# How the tests run Windows programs: wine, with a prefix of the project's
# own (build/wine), so that no test touches ~/.wine or a user's other wine
# programs, and without wine's own diagnostics.
set(ZEP_WINE /usr/lib/wine/wine64 CACHE FILEPATH "wine, to run ZEP.EXE and its tests")
set(ZEP_WINE_PREFIX ${PROJECT_SOURCE_DIR}/build/wine CACHE PATH "The tests' wine prefix")
set(ZEP_WINE_ENVIRONMENT "WINEPREFIX=${ZEP_WINE_PREFIX};WINEDEBUG=-all")
# Listing the tests runs the program too, outside the tests' environment.
set(ZEP_WINE_COMMAND env WINEPREFIX=${ZEP_WINE_PREFIX} WINEDEBUG=-all ${ZEP_WINE})
