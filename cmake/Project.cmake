# Compiler settings, the Wine test environment and test helpers shared by every folder.

option(QV_SANITIZE "Native build: AddressSanitizer and UndefinedBehaviorSanitizer" ON)
option(QV_FUZZ "Native build with clang: build the libFuzzer targets" OFF)
set(QV_FUZZ_SECONDS 20 CACHE STRING "How long each fuzz target runs as a test")

# Only the C and C++ compilers take these; windres shares the directory's compile options.
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-Wall;-Wextra;-Werror;-Wno-unused-parameter>")

if(QV_WIN32)
    # The libraries work in ANSI text and call the A forms of the API where text is involved.
    add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 _WIN32_IE=0x0800 NOMINMAX STRICT)
    # The deliverables must not depend on the toolchain's runtime DLLs.
    add_link_options(-static -static-libgcc -static-libstdc++)
    set(QV_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
    string(MD5 _qv_dir_hash "${CMAKE_BINARY_DIR}")
    string(SUBSTRING "${_qv_dir_hash}" 0 4 _qv_hex)
    math(EXPR QV_XVFB_DISPLAY "0x${_qv_hex} % 400 + 120")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                   GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(QV_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/wineprefix.stamp
                       COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-prefix.sh ${QV_WINE_RUN}
                               ${CMAKE_BINARY_DIR}/wineprefix.stamp
                       DEPENDS ${PROJECT_SOURCE_DIR}/cmake/wine-prefix.sh
                       COMMENT "Preparing the private Wine prefix")
    add_custom_target(wineprefix ALL DEPENDS ${CMAKE_BINARY_DIR}/wineprefix.stamp)
else()
    if(QV_SANITIZE)
        add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                            -fno-omit-frame-pointer -g)
        add_link_options(-fsanitize=address,undefined)
    endif()
    if(QV_FUZZ)
        # Coverage for libFuzzer in every library a fuzz target links.
        add_compile_options(-fsanitize=fuzzer-no-link)
    endif()
endif()

enable_testing()
include(GoogleTest)

# Where the Windows deliverables and the tools land, ready for dist/.
set(QV_OUTPUT_DIR ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${QV_OUTPUT_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${QV_OUTPUT_DIR})

# qv_add_test(NAME name SOURCES ... LIBS ... [RESOURCE_LOCK lock]): a GoogleTest executable;
# on win32 it runs under Wine through the cross-compiling emulator. Tests that share state
# outside their process (a registry value other processes read) name a common lock.
function(qv_add_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} qv_gtest_main)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set(_props TIMEOUT ${T_TIMEOUT})
    if(T_RESOURCE_LOCK)
        list(APPEND _props RESOURCE_LOCK ${T_RESOURCE_LOCK})
    endif()
    gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ${_props})
    if(QV_WIN32)
        add_dependencies(${T_NAME} wineprefix)
    endif()
endfunction()

# qv_add_fuzzer(NAME name SOURCES ... LIBS ... [SEEDS dir]): a libFuzzer target, run as a
# bounded test; the files of SEEDS (read only) start its corpus.
function(qv_add_fuzzer)
    cmake_parse_arguments(F "" "NAME;SEEDS" "SOURCES;LIBS" ${ARGN})
    if(QV_WIN32 OR NOT QV_FUZZ)
        return()
    endif()
    add_executable(${F_NAME} ${F_SOURCES})
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${F_NAME})
    file(MAKE_DIRECTORY ${corpus})
    add_test(NAME ${F_NAME} COMMAND ${F_NAME} -max_total_time=${QV_FUZZ_SECONDS}
                                    -max_len=8192 -print_final_stats=0 ${corpus} ${F_SEEDS})
    set_tests_properties(${F_NAME} PROPERTIES TIMEOUT 600)
endfunction()

# qv_add_scenario_tests(PREFIX p SCENARIOS name... [FIXTURES fixture...]): one test per
# scenario file scenarios/<name>.scn of the calling folder, run by browserhost.exe with the
# registered Quorvane.dll (browser/tests/run-scenario.sh). They share the library's shared
# section and its registration, and the product's registry key, with other tests.
function(qv_add_scenario_tests)
    cmake_parse_arguments(S "" "PREFIX" "SCENARIOS;FIXTURES" ${ARGN})
    foreach(name ${S_SCENARIOS})
        add_test(NAME ${S_PREFIX}_${name}
                 COMMAND sh ${PROJECT_SOURCE_DIR}/browser/tests/run-scenario.sh ${QV_WINE_RUN}
                         $<TARGET_FILE:quorvane> $<TARGET_FILE:browserhost>
                         ${CMAKE_CURRENT_SOURCE_DIR}/scenarios/${name}.scn)
        set_tests_properties(${S_PREFIX}_${name} PROPERTIES TIMEOUT 300
                             RESOURCE_LOCK hkcu-velmondi)
        if(S_FIXTURES)
            set_tests_properties(${S_PREFIX}_${name} PROPERTIES
                                 FIXTURES_REQUIRED "${S_FIXTURES}")
        endif()
    endforeach()
endfunction()
