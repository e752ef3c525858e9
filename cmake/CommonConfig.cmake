# One place for the flags every target of the project compiles with.
add_library(club_common INTERFACE)
target_compile_features(club_common INTERFACE cxx_std_20)
target_compile_options(club_common INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough)
target_compile_definitions(club_common INTERFACE
  QT_RESTRICTED_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_USE_QSTRINGBUILDER)

# Registers one Qt Test executable per source file with CTest, on the offscreen platform.
function(club_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENGINES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE club_common Qt6::Test ${T_LIBS})
  if(T_ENGINES)
    # the MariaDB variant ends as skipped (77) at start when its server does not answer
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/sharedServerCheck.cpp)
    foreach(engine IN LISTS T_ENGINES)
      add_test(NAME ${name}_${engine} COMMAND ${name})
      set_tests_properties(${name}_${engine} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CLUB_TEST_ENGINE=${engine}"
        SKIP_RETURN_CODE 77 TIMEOUT 300)
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  endif()
endfunction()
