# Tolbrane.dll under Wine: registered by regsvr32 first, then used through COM.
add_test(NAME tolbrane_regsvr32
         COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/register-tolbrane.sh ${QV_WINE_RUN}
                 $<TARGET_FILE:tolbrane>)
set_tests_properties(tolbrane_regsvr32 PROPERTIES FIXTURES_SETUP tolbrane_registered TIMEOUT 120)

add_executable(tolbrane_peer tolbrane_peer.cpp)
target_link_libraries(tolbrane_peer PRIVATE qv_tolbrane_uuid ole32 oleaut32 uuid shell32)

add_executable(tolbrane_tests tolbrane_fixture.cpp whitelistobject_test.cpp dispatch_test.cpp
                              sharing_test.cpp module_test.cpp replacefile_test.cpp)
target_link_libraries(tolbrane_tests PRIVATE qv_whitelist qv_tolbrane_uuid qv_gtest_main
                                             ole32 oleaut32 uuid advapi32)
target_compile_definitions(tolbrane_tests PRIVATE
    QV_TOLBRANE_PATH=L"Z:$<TARGET_FILE:tolbrane>"
    QV_PEER_PATH=L"Z:$<TARGET_FILE:tolbrane_peer>")
add_dependencies(tolbrane_tests tolbrane tolbrane_peer wineprefix)
gtest_discover_tests(tolbrane_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED tolbrane_registered)

# Timing harness (not a test): build/win32/wine-run build/win32/bin/tolbrane_timing.exe [entries]
add_executable(tolbrane_timing tolbrane_timing.cpp)
target_link_libraries(tolbrane_timing PRIVATE qv_tolbrane_uuid ole32 oleaut32 uuid shell32)
target_include_directories(tolbrane_timing PRIVATE ${PROJECT_SOURCE_DIR}/testsupport)
