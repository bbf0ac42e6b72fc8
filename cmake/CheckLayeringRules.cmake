# Run as a test: cmake -DWORK_DIR=<scratch folder> -P CheckLayeringRules.cmake
# Shows that each rule of CheckLayering.cmake holds a sound tree and catches one planted line: a small
# tree is written afresh for every case, one file is added, and the check must fail naming that rule.
cmake_minimum_required(VERSION 3.25)

if(NOT WORK_DIR)
  message(FATAL_ERROR "WORK_DIR is not set")
endif()
set(check ${CMAKE_CURRENT_LIST_DIR}/CheckLayering.cmake)

# A sound stack: app -> features/menu -> features/orders -> core, a screen that includes its own
# feature's service and core's state and reads its service from the container, a widget given the
# container, a screen handed what a provider made, the screen of its own feature.
function(write_sound_tree root)
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/core/db/daos/orders_dao.h "#pragma once\n")
  file(WRITE ${root}/core/state/container.h "#pragma once\n")
  file(WRITE ${root}/features/orders/order_service.h "#pragma once\n#include \"core/db/daos/orders_dao.h\"\n")
  file(WRITE ${root}/features/orders/ui/orders_screen.h "#pragma once\n#include \"features/orders/order_service.h\"\n")
  file(WRITE ${root}/features/menu/menu_service.h "#pragma once\n#include \"features/orders/order_service.h\"\n")
  file(WRITE ${root}/features/menu/ui/menu_screen.cpp
    "#include \"features/menu/menu_service.h\"\n#include <core/state/container.h>\n"
    "MenuService& menu = container.read(menuServiceProvider);\n    MenuService& m_menu;\n"
    "void MenuScreen::show(const MenuService& menu, MenuRepository* rows) { m_rows = menuRowsOf(menu); }\n"
    "// A MenuService(…) is made by its provider.\n"
    "Modal::of(this)->answer(true); m_badge = badgeOf(order.status); m_label = textOf(m_rows);\n"
    "// The void is menuServiceOf(container) no more.\n"
    "m_sync = new SyncStatusWidget(container, page); m_finish(container.read(menuFinishProvider));\n"
    "auto* floor = new MenuScreen(container, true, container.read(menuWatchesProvider).make());\n"
    "m_counts = new MenuCountState(this); emit stateChanged(container.read(menuProvider).value());\n")
  file(WRITE ${root}/app/app_flow.cpp
    "#include \"features/menu/ui/menu_screen.h\"\n#include \"features/orders/ui/orders_screen.h\"\n")
endfunction()

function(run_check root out_result out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} -P ${check}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_text} "${out}${err}" PARENT_SCOPE)
endfunction()

set(failures "")
set(root ${WORK_DIR}/layering-tree)

write_sound_tree(${root})
run_check(${root} result text)
if(NOT result EQUAL 0)
  list(APPEND failures "the sound tree was refused:\n${text}")
endif()

# Each case: a file to plant, its one line (' stands for " and ~ for ;), and words the refusal must contain.
set(cases
  "core/state/uses_feature.h|#include 'features/orders/order_service.h'|core knows nothing of features"
  "core/state/uses_feature.h|#include <features/orders/order_service.h>|core knows nothing of features"
  "features/orders/order_menu.h|#include 'features/menu/menu_service.h'|features/menu includes itself"
  "features/orders/order_menu.h|#include <features/menu/menu_service.h>|features/menu includes itself"
  "features/orders/ui/orders_menu.cpp|#include 'features/menu/menu_service.h'|includes itself"
  "features/menu/ui/menu_grid.cpp|#include 'core/db/daos/orders_dao.h'|a screen reaches no DAO"
  "features/menu/ui/menu_grid.cpp|#include <core/db/daos/orders_dao.h>|a screen reaches no DAO"
  "features/orders/ui/orders_pane.cpp|#include 'core/cloud/document_store.h'|a screen reaches no DAO"
  "features/orders/ui/orders_pane.cpp|#include 'core/cloud/cloud_providers.h'|a screen reaches no DAO"
  "features/orders/ui/orders_pane.cpp|#include 'core/sync/audit_log_writer.h'|a screen reaches no DAO"
  "features/orders/ui/orders_pane.cpp|#include <core/sync/audit_log_writer.h>|a screen reaches no DAO"
  "features/menu/menu_relative.cpp|#include '../orders/order_service.h'|not relative"
  "features/menu/menu_here.cpp|#include './menu_service.h'|not relative"
  "features/menu/menu_leads.cpp|#include 'features/orders/ui/orders_screen.h'|a screen of another feature"
  "features/menu/menu_leads.cpp|#include <features/orders/ui/orders_screen.h>|a screen of another feature"
  "features/menu/ui/menu_pane.cpp|auto service = std::make_unique<MenuService>(rows)|constructs no repository or service"
  "features/menu/ui/menu_pane.cpp|m_rows = std::make_shared<core::MenuRepository>()|constructs no repository or service"
  "features/menu/ui/menu_pane.cpp|m_rows = new MenuRepository(db)|constructs no repository or service"
  "features/menu/ui/menu_pane.cpp|    MenuService service(c.read(menuRepositoryProvider))|constructs no repository or service"
  "features/menu/ui/menu_pane.cpp|return MenuService{rows}|constructs no repository or service"
  "features/menu/ui/menu_pane.h|    MenuFinishService m_finish~|constructs no repository or service"
  "features/menu/ui/menu_pane.cpp|      m_state(new MenuPlanState(container.read(menuRepositoryProvider), this)),|constructs nothing from the container"
  "features/menu/ui/menu_pane.cpp|m_products(new MenuProducts(m_container.read(menuRepositoryProvider),|constructs nothing from the container"
  "features/menu/ui/menu_pane.cpp|auto orders = std::make_unique<MenuOrders>(c.read(menuRepositoryProvider))|constructs nothing from the container"
  "features/menu/ui/menu_pane.cpp|    MenuPlan plan{container().read(menuRepositoryProvider)}~|constructs nothing from the container"
  "features/menu/ui/menu_pane.cpp|    m_ready = new ReadyOrdersWatch(container, this)~|constructs nothing from the container"
  "features/menu/ui/menu_pane.cpp|auto ready = std::make_unique<menu::ReadyOrdersWatch>(container)|constructs nothing from the container"
  "features/menu/ui/menu_pane.cpp|    MenuOrdersNotifier orders(container())~|constructs nothing from the container"
  "features/menu/ui/menu_pane.h|    return TablesWatcher{c, this}~|constructs nothing from the container"
  "features/menu/ui/menu_pane.cpp|      m_service(menuServiceOf(container, std::move(moved))),|hands the container to no lookup"
  "features/menu/ui/menu_pane.cpp|    MenuVoid voiding(MenuVoid::Parts::of(container()))|hands the container to no lookup"
  "features/menu/ui/menu_pane.cpp|    MenuVoid voiding(MenuVoid::Parts::of(c))|hands the container to no lookup"
  "features/menu/ui/menu_pane.cpp|      m_orders(watchMenuOrders(container))|hands the container to no lookup"
  "features/orders/ui/orders_pane.cpp|    const auto& text = textOf(m_container)|hands the container to no lookup")

# A cycle through three folders is planted apart: it needs two files.
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 planted)
  list(GET parts 2 expected)
  string(REPLACE "'" "\"" planted "${planted}")
  string(REPLACE "~" ";" planted "${planted}")
  write_sound_tree(${root})
  file(WRITE ${root}/${file} "${planted}\n")
  run_check(${root} result text)
  if(result EQUAL 0)
    list(APPEND failures "planting ${planted} in ${file} passed the check")
  elseif(NOT text MATCHES "${expected}")
    list(APPEND failures "planting ${planted} in ${file} was refused without \"${expected}\":\n${text}")
  elseif(NOT text MATCHES "src/${file}")
    list(APPEND failures "planting ${planted} in ${file} was refused without naming the file:\n${text}")
  endif()
endforeach()

write_sound_tree(${root})
file(WRITE ${root}/features/kitchen/kitchen_service.h "#include \"features/menu/menu_service.h\"\n")
file(WRITE ${root}/features/orders/order_kitchen.h "#include \"features/kitchen/kitchen_service.h\"\n")
run_check(${root} result text)
if(result EQUAL 0 OR NOT text MATCHES "includes itself")
  list(APPEND failures "a cycle through three feature folders was not refused:\n${text}")
endif()

file(REMOVE_RECURSE ${root})
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "Every layering rule holds a sound tree and refuses what was planted against it")
