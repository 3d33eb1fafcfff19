# The Cloud Firestore and Firebase Auth emulators, started once per test run by a CTest fixture
# and stopped after the last test that needs them.
set(TIVRA_EMULATOR_STATE ${CMAKE_BINARY_DIR}/cloud-emulators)
add_test(NAME cloud_emulators_start
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/sync/cloudemulators.sh start ${TIVRA_EMULATOR_STATE})
add_test(NAME cloud_emulators_stop
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/sync/cloudemulators.sh stop ${TIVRA_EMULATOR_STATE})
set_tests_properties(cloud_emulators_start PROPERTIES FIXTURES_SETUP cloud_emulators TIMEOUT 120)
set_tests_properties(cloud_emulators_stop PROPERTIES FIXTURES_CLEANUP cloud_emulators)

# tivra_use_cloud_emulators(TEST): the test runs with both emulators up (tests/common/cloudemulators.h
# reads where they listen). Such tests share one emulator, so they run one at a time.
function(tivra_use_cloud_emulators name)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED cloud_emulators RESOURCE_LOCK cloud_emulators)
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "TIVRA_TEST_EMULATORS=${TIVRA_EMULATOR_STATE}/emulators.env")
endfunction()
