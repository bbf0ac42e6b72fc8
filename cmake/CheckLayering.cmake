# Run as a test: cmake -DSOURCE_DIR=<repository>/src -P CheckLayering.cmake
# Fails, listing every offending line, when a file breaks the direction of the layers:
#   src/core includes nothing of src/features, src/shared or src/app;
#   no feature includes the screen header of another feature (src/features/<g>/ui/*_screen.h): a screen
#   emits what happened and the application's flow (src/app/app_flow.h) decides where it leads.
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

file(GLOB_RECURSE feature_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/features/*.h ${SOURCE_DIR}/features/*.cpp)
foreach(file IN LISTS feature_files)
  string(REGEX MATCH "^features/([^/]+)/" _ "${file}")
  set(feature "${CMAKE_MATCH_1}")
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"features/[^/]+/ui/[^\"]*_screen\\.h\"")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "features/([^/]+)/ui/" _ "${line}")
    if(NOT CMAKE_MATCH_1 STREQUAL feature)
      string(STRIP "${line}" line)
      list(APPEND violations "src/${file}: ${line} (a screen of another feature: emit what happened, src/app leads on)")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Layering broken:\n  ${text}")
endif()
list(LENGTH core_files core_count)
list(LENGTH feature_files feature_count)
message(STATUS "Layering holds over ${core_count} core files and ${feature_count} feature files")
