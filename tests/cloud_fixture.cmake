# The local cloud of a test run: the Firestore emulator (with cloud/firestore.rules) and the local back end,
# started once before the first test that needs it and stopped after the last. Tests find it through
# <build>/local_cloud.env (see tests/support/local_cloud.h); each test isolates itself with its own project id.
set(VELBAY_CLOUD_TEST_AREAS
  core_cloud
  tools_local_backend
  features_auth
  core_sync
  features_shift
  features_finance
  core_repositories
  features_pos
  core_device
  app
  features_update
  features_tables
  features_promotions
  features_printer
  features_kitchen
  features_orders
  features_cart
  features_payment
  features_receipt
  features_inventory
  features_supply
  features_accounts
  features_callcenter
  CACHE INTERNAL "Test areas whose executables need the local cloud")

set(VELBAY_CLOUD_ENV_FILE ${CMAKE_BINARY_DIR}/local_cloud.env)
set(VELBAY_CLOUD_PID_FILE ${CMAKE_BINARY_DIR}/local_cloud.pids)
set(VELBAY_CLOUD_BACKEND_ARGS "")
if(TARGET velbay-local-backend)
  set(VELBAY_CLOUD_BACKEND_ARGS --backend $<TARGET_FILE:velbay-local-backend>)
endif()

add_test(NAME local_cloud_start
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/cloud-start --seed
    --env-file ${VELBAY_CLOUD_ENV_FILE} --pid-file ${VELBAY_CLOUD_PID_FILE} ${VELBAY_CLOUD_BACKEND_ARGS})
set_tests_properties(local_cloud_start PROPERTIES FIXTURES_SETUP local_cloud TIMEOUT 300)

add_test(NAME local_cloud_stop
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/cloud-stop --pid-file ${VELBAY_CLOUD_PID_FILE})
set_tests_properties(local_cloud_stop PROPERTIES FIXTURES_CLEANUP local_cloud TIMEOUT 60)
