# Run as a test: cmake -DSOURCE_DIR=<repository>/src -P CheckLayering.cmake
# Fails, listing every offending line, when a file breaks the direction of the layers:
#   src/core includes nothing of src/features, src/shared or src/app.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(violations "")

file(GLOB_RECURSE core_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/core/*.h ${SOURCE_DIR}/core/*.cpp)
foreach(file IN LISTS core_files)
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](features|shared|app)/")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    list(APPEND violations "src/${file}: ${line} (core knows nothing of features, shared or app)")
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Layering broken:\n  ${text}")
endif()
list(LENGTH core_files count)
message(STATUS "Layering holds over ${count} core files")
