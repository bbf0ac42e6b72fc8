# LLVM's linker where the toolchain can use it: it links the sanitized test programs several times faster.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VELBAY_HAS_LLD)
set(VELBAY_LINKER_FLAG "")
if(VELBAY_HAS_LLD)
  set(VELBAY_LINKER_FLAG -fuse-ld=lld)
endif()

# Unity builds: each target's sources are compiled in batches, one translation unit a batch. Nearly every
# file instantiates the same templates (Qt containers and strings, QCoro's coroutine machinery, nlohmann
# json), and with the sanitizers at -O2 optimising those copies again in every file was most of the build.
# File-scope names (anonymous namespaces, statics) must therefore be unique within a target's folder; the
# build fails on a clash, so switch this off to find which file a clash comes from.
option(VELBAY_UNITY_BUILD "Compile each target's sources in batches (unity build)" ON)
set(VELBAY_UNITY_BATCH_SIZE 24 CACHE STRING "Source files a unity batch holds")

# Compile settings shared by every target of our own.
function(velbay_target_defaults target)
  if(VELBAY_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELBAY_UNITY_BATCH_SIZE})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # GCC warns of a coroutine frame or lambda of one source file holding a type of an anonymous
      # namespace when that file is included by another, as if it were a header: in a batch, every
      # source file is.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 at -O2 reports copies of an empty std::optional<QString> as "maybe uninitialized": a known
    # false positive of its inliner.
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
    if(NOT VELBAY_SANITIZE)
      # Without the sanitizers it also reports a std::string moved into an optional inside a coroutine
      # as an out-of-bounds copy or read; AddressSanitizer checks the real bounds in the test build.
      target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overread)
    endif()
  endif()
  if(VELBAY_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(VELBAY_SANITIZE)
    # The undefined-behaviour checks that x86 and AddressSanitizer already cover (misaligned access, null
    # dereference, pointer wrap-around) are left out: at -O2 they cost a third of the compile time.
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize=alignment,null,pointer-overflow
                                             -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(VELBAY_FUZZ)
    # Coverage for libFuzzer in everything the fuzz targets reach; the targets add the fuzzer's main.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address)
  endif()
  if(VELBAY_LINKER_FLAG)
    target_link_options(${target} PRIVATE ${VELBAY_LINKER_FLAG})
  endif()
  if(VELBAY_USE_EMULATOR)
    target_compile_definitions(${target} PUBLIC VELBAY_USE_EMULATOR=1)
  endif()
  if(VELBAY_ERROR_REPORTING)
    target_compile_definitions(${target} PUBLIC VELBAY_ERROR_REPORTING=1)
  endif()
endfunction()

# velbay_single_batch(target) compiles all of a target's sources as one unity batch, for the test programs
# and their support library: each batch pays a fixed price of its own (reading the test layer's precompiled
# header, about 11 s of processor time, and optimising its own copies of the templates every file uses): two
# batches of twelve files merged into one cost a quarter less processor time. A test area holds at most
# seventeen files, so touching one test file still recompiles little more than before. The libraries keep
# their batches of VELBAY_UNITY_BATCH_SIZE. File-scope names must be unique within a test area.
function(velbay_single_batch target)
  if(VELBAY_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE 0)
  endif()
endfunction()

# The test programs' own code (fixtures, test bodies, GoogleTest's and gmock's templates) is compiled
# without optimisation (-O0) in the optimised builds: the code under test lives in the libraries, which stay
# as users get them (-O2, and the sanitizers in the dev build). Optimising the test code cost the most of any
# part of a cold build: a test program's batch took 97 s of processor time at -O1 against 43 s at -O0, and
# -O2 a third more than -O1. The debug build keeps its -O0 everywhere. Test support and test programs share
# this (their precompiled headers must be compiled alike).
set(VELBAY_TEST_CODE_OPTIMIZATION -O0 CACHE STRING "Optimisation of the test programs' own code in optimised builds")
function(velbay_test_code_defaults target)
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:${VELBAY_TEST_CODE_OPTIMIZATION}>)
endfunction()

# Precompiled headers: the heavy library headers (Qt, QCoro, nlohmann json, GoogleTest) are parsed once
# per layer instead of once per source file. Each layer compiles them with its first library; the
# targets above it reuse that result, which holds only while they share its compile flags (all of ours
# go through velbay_target_defaults) and see the same Qt modules. A target that does not match gets a
# -Winvalid-pch error, so a mismatch shows instead of silently costing the saving.
option(VELBAY_PCH "Precompile the heavy library headers (switch off to check that every file includes what it uses)" ON)
set(VELBAY_PCH_CORE
  <algorithm> <chrono> <cstdint> <functional> <map> <memory> <optional> <stdexcept> <string> <vector>
  <QByteArray> <QDateTime> <QHash> <QJsonDocument> <QList> <QNetworkAccessManager> <QNetworkReply> <QObject>
  <QPointer> <QSet> <QString> <QStringList> <QTimer> <QUrl>
  <QCoro/QCoroTask> <qcoro/qcorotask.h> <qcoro/qcorosignal.h> <qcoro/qcoronetworkreply.h>
  <nlohmann/json.hpp> <SQLiteCpp/Database.h>)
set(VELBAY_PCH_UI ${VELBAY_PCH_CORE}
  <QFrame> <QHBoxLayout> <QLabel> <QPainter> <QPushButton> <QToolButton> <QVBoxLayout> <QWidget>)
set(VELBAY_PCH_TESTS ${VELBAY_PCH_UI}
  <QApplication> <QTemporaryDir> <QTest> <gmock/gmock.h> <gtest/gtest.h>)

# velbay_precompiled_headers(target HEADERS <list>) compiles a layer's headers with `target`;
# velbay_precompiled_headers(target REUSE_FROM <library>) lets `target` use that library's.
# A target's moc sources (one generated file, empty when the target has no Q_OBJECT of a header) are
# compiled without them: GCC reads the whole precompiled file before the first line (about 11 s of
# processor time for the test layer's), which cost more than the few headers a moc file needs, and
# most test programs and benchmarks have nothing to moc at all.
function(velbay_precompiled_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 pch "" "REUSE_FROM" "HEADERS")
  if(NOT VELBAY_PCH)
    return()
  endif()
  get_target_property(automoc ${target} AUTOMOC)
  if(automoc)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  if(pch_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${pch_REUSE_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${pch_HEADERS})
  endif()
endfunction()
