# The capture helper that the tests and the fuzzers share: it needs no test
# framework. Defined once, by whichever part of the build comes first.
if(NOT TARGET zep_capture)
  add_library(zep_capture STATIC ${PROJECT_SOURCE_DIR}/tests/support/capture.cpp)
  target_include_directories(zep_capture PUBLIC ${PROJECT_SOURCE_DIR}/tests)
endif()
