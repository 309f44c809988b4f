# orvella_test(name SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s]):
# a Qt Test suite run by CTest offscreen, with a HOME of its own so no real show or
# preference is ever touched.
function(orvella_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(TARGET orvella-sim)
    target_compile_definitions(${name} PRIVATE ORVELLA_SIM_PATH="$<TARGET_FILE:orvella-sim>")
  endif()
  if(TARGET orvella)
    target_compile_definitions(${name} PRIVATE ORVELLA_APP_PATH="$<TARGET_FILE:orvella>")
  endif()
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${CMAKE_BINARY_DIR}/testhome;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/testhome/config;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/testhome/data;XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/testhome/cache")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
