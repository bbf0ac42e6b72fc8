# Run as a test: cmake -DSOURCE_DIR=<repository>/src -P CheckLayering.cmake
# Fails, listing every offending line, when a file breaks the direction of the layers:
#   src/core includes nothing of src/features, src/shared or src/app;
#   no feature includes the screen header of another feature (src/features/<g>/ui/*_screen.h): a screen
#   emits what happened and the application's flow (src/app/app_flow.h) decides where it leads;
#   the feature folders form a stack: no chain of includes between src/features/<f> folders comes back
#   to where it started;
#   a file under a ui/ folder reaches no DAO, document store, cloud provider or audit writer, and
#   constructs no repository or service (std::make_unique/make_shared, new, or a value of its own): a
#   screen renders what a service hands it, and services are built by their providers;
#   a file under a ui/ folder makes nothing from what it reads of the container, nor a state, watch or
#   notifier from the container itself (`new FloorPlanState(container.read(…), …)`,
#   `new ReadyOrdersWatch(container, this)`): what a screen watches is made by src/app or a provider and
#   handed to it;
#   a file under a ui/ folder hands the container to no lookup that assembles something of its parts
#   (`floorTableServiceOf(container)`, `OrderVoid::Parts::of(c)`, `watchShiftOrders(container)`): it reads
#   a service from its provider, or src/app hands it what it shows;
#   includes are spelt from src/ ("core/...", "features/..."), never relative ("../"), so that a file's
#   dependencies read the same wherever it lives.
# A project include is read alike in either spelling, "core/..." or <core/...>.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(violations "")

file(GLOB_RECURSE all_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
foreach(file IN LISTS all_files)
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(\\.\\./|\\./)")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    list(APPEND violations "src/${file}: ${line} (spell includes from src/, not relative to the file)")
  endforeach()
endforeach()

file(GLOB_RECURSE core_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/core/*.h ${SOURCE_DIR}/core/*.cpp)
foreach(file IN LISTS core_files)
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](features|shared|app)/")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    list(APPEND violations "src/${file}: ${line} (core knows nothing of features, shared or app)")
  endforeach()
endforeach()

set(ui_forbidden "core/db/daos/|core/cloud/document_store\\.h|core/cloud/cloud_providers\\.h|core/sync/audit_log_writer\\.h")
# A repository or service made in place: std::make_unique<…Service>, new …Repository(…), or a value of
# one, "OrdersService service(…)", "OrdersService{…}", or a member "OrdersService m_service;" that the
# widget's constructor fills.
set(ui_type "[A-Za-z_:]*(Repository|Service)")
set(ui_value "(^|[^A-Za-z_:&*<])([A-Za-z_]+::)*[A-Z][A-Za-z_]*(Repository|Service)")
set(ui_constructs "make_(unique|shared)<${ui_type}>|new[ \t]+${ui_type}[ \t]*[({;]|${ui_value}[ \t]*([a-z_][A-Za-z0-9_]*[ \t]*)?[({]")
set(ui_member "${ui_value}[ \t]+[a-z_][A-Za-z0-9_]*[ \t]*;")
# A lookup given the container, under the names such lookups have: …Of(container), …::of(c), watch…(c).
set(ui_container "c|container|m_container|container\\(\\)|\\*m_container")
set(ui_lookups "((^|[^A-Za-z0-9_])([a-z][A-Za-z0-9]*Of|watch[A-Za-z0-9]*)|::of)[ \t]*\\([ \t]*(${ui_container})[ \t]*[,)]")
# An object made in place from the container: any class whose first argument is read from the container,
# "new FloorPlanState(container.read(…), …)", "std::make_unique<X>(c.read(…))", or a state, watch or notifier
# given the container itself, "new ReadyOrdersWatch(container, this)", "OrdersState orders(c)". A widget may
# still take the container ("new SyncStatusWidget(container, page)"): it reads its own providers.
set(ui_class "((^|[^A-Za-z0-9_:.>])([A-Za-z_]+::)*[A-Z][A-Za-z0-9_]*(<[^>]*>)?([ \t]+[a-z_][A-Za-z0-9_]*)?|make_(unique|shared)<[^>]*>)")
set(ui_fed_read "${ui_class}[ \t]*[({][ \t]*(${ui_container})[ \t]*(\\.|->)[ \t]*read[ \t]*\\(")
set(ui_watch "([A-Za-z_]+::)*[A-Z][A-Za-z0-9_]*(State|Watch|Watcher|Notifier)")
set(ui_fed_whole "(^|[^A-Za-z0-9_:.>])${ui_watch}([ \t]+[a-z_][A-Za-z0-9_]*)?[ \t]*[({][ \t]*(${ui_container})[ \t]*[,)]|<${ui_watch}>[ \t]*\\([ \t]*(${ui_container})[ \t]*[,)]")
# Adds to `violations` each line of `file` matching `pattern` that is not a comment, with `why`.
function(refuse_code_lines file pattern why)
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "${pattern}")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(NOT line MATCHES "^//")
      list(APPEND violations "src/${file}: ${line} (${why})")
    endif()
  endforeach()
  set(violations "${violations}" PARENT_SCOPE)
endfunction()

foreach(file IN LISTS all_files)
  if(NOT file MATCHES "(^|/)ui/")
    continue()
  endif()
  refuse_code_lines(${file} "^[ \t]*#[ \t]*include[ \t]*[\"<](${ui_forbidden})"
    "a screen reaches no DAO, document store, cloud provider or audit writer: a service does")
  refuse_code_lines(${file} "${ui_constructs}" "a screen constructs no repository or service: its provider does")
  refuse_code_lines(${file} "${ui_member}" "a screen constructs no repository or service: its provider does")
  foreach(fed IN ITEMS "${ui_fed_read}" "${ui_fed_whole}")
    refuse_code_lines(${file} "${fed}"
      "a screen constructs nothing from the container: src/app or a provider hands it what it watches")
  endforeach()
  refuse_code_lines(${file} "${ui_lookups}"
    "a screen hands the container to no lookup: a provider or src/app gives it what it uses")
endforeach()

# Edges between feature folders, with one include line kept per edge to show where a cycle runs.
set(features "")
file(GLOB_RECURSE feature_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/features/*.h ${SOURCE_DIR}/features/*.cpp)
foreach(file IN LISTS feature_files)
  string(REGEX MATCH "^features/([^/]+)/" _ "${file}")
  set(feature "${CMAKE_MATCH_1}")
  list(APPEND features ${feature})
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]features/[^/]+/")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "features/([^/]+)/" _ "${line}")
    set(used "${CMAKE_MATCH_1}")
    if(used STREQUAL feature)
      continue()
    endif()
    if(line MATCHES "[\"<]features/[^/]+/ui/[^\">]*_screen\\.h[\">]")
      string(STRIP "${line}" shown)
      list(APPEND violations "src/${file}: ${shown} (a screen of another feature: emit what happened, src/app leads on)")
    endif()
    if(NOT DEFINED edge_${feature}_${used})
      string(STRIP "${line}" shown)
      set(edge_${feature}_${used} "src/${file}: ${shown}")
      list(APPEND uses_${feature} ${used})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES features)

# A feature is in a cycle when it reaches itself. For each one, walk breadth-first remembering through
# which folder each was reached, so the report can name the include lines that close the circle.
set(reported "")
foreach(start IN LISTS features)
  if(start IN_LIST reported)
    continue()
  endif()
  set(queue ${uses_${start}})
  set(seen "")
  foreach(next IN LISTS queue)
    set(came_${start}_${next} ${start})
  endforeach()
  set(found OFF)
  while(queue AND NOT found)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    foreach(next IN LISTS uses_${current})
      if(next STREQUAL start)
        set(came_${start}_${start} ${current})
        set(found ON)
        break()
      endif()
      if(NOT DEFINED came_${start}_${next})
        set(came_${start}_${next} ${current})
        list(APPEND queue ${next})
      endif()
    endforeach()
  endwhile()
  if(found)
    set(chain "")
    set(to ${start})
    set(from ${came_${start}_${start}})
    while(TRUE)
      list(PREPEND chain "${edge_${from}_${to}}")
      list(APPEND reported ${from})
      if(from STREQUAL start)
        break()
      endif()
      set(to ${from})
      set(from ${came_${start}_${from}})
    endwhile()
    list(JOIN chain "\n      then " text)
    list(APPEND violations "features/${start} includes itself through other feature folders (they form a stack):\n      ${text}")
  endif()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Layering broken:\n  ${text}")
endif()
list(LENGTH core_files core_count)
list(LENGTH feature_files feature_count)
message(STATUS "Layering holds over ${core_count} core files and ${feature_count} feature files")
