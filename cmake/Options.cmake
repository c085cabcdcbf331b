# Compiler settings shared by every target of the tree.
add_compile_options(-Wall -Wextra)
if(OXB_WERROR)
  add_compile_options(-Werror)
endif()

if(OXB_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(OXB_TSAN)
  # ThreadSanitizer for the tests of the threaded code (the session's tree only).
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(OXB_FUZZ)
  # Coverage for libFuzzer in every library the targets link.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(WIN32)
  # Static runtime: the program and its tests run without MinGW DLLs beside them.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # zlib too: libz.a, not the import library of zlib1.dll.
  set(ZLIB_USE_STATIC_LIBS ON)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
endif()

# oxb_add_test_program(NAME LABELS <labels...> SOURCES <files...> [LIBS <libs...>])
# Natively every GoogleTest case is its own CTest test (ctest -R Suite.Case runs one);
# a Windows test program stays one CTest test, so it starts Wine once.
include(GoogleTest)
function(oxb_add_test_program name)
  cmake_parse_arguments(T "" "" "LABELS;SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} oxb_test_support GTest::gtest GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS};wine"
      ENVIRONMENT "OXB_TESTDATA_DIR=${OXB_TESTDATA_DIR};OXB_SOURCE_DIR=${CMAKE_SOURCE_DIR};OXB_BINARY_DIR=${CMAKE_BINARY_DIR}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

if(WIN32 AND CMAKE_CROSSCOMPILING)
  # Windows programs run under Wine, on the build tree's own display and prefix.
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/cmake/wine-run.sh;${CMAKE_BINARY_DIR}/wine")
endif()

# oxb_platform_sources(OUT_VAR DIR): every .cpp of DIR that builds on this platform
# (*_win32.cpp only for Windows, *_posix.cpp only elsewhere).
function(oxb_platform_sources out_var dir)
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win32\\.cpp$")
  endif()
  set(${out_var} ${sources} PARENT_SCOPE)
endfunction()
