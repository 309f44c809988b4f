# The show page: its presenters without a window, and the page in the window against
# orvella-sim.
if(TARGET orvella_ui_app)
  orvella_test(tst_show_presenters SOURCES tst_show_presenters.cpp LIBS orvella_ui LABELS ui)
  target_include_directories(tst_show_presenters PRIVATE ${CMAKE_SOURCE_DIR}/discovery)
endif()
if(TARGET orvella_ui_app AND TARGET orvella-sim)
  orvella_test(tst_ui_show SOURCES tst_ui_show.cpp UiFixture.h
    LIBS orvella_ui_app Qt6::QuickTest LABELS ui)
  add_dependencies(tst_ui_show orvella-sim)
endif()

# Pictures of the show page for looking at it (not a test).
if(TARGET orvella_ui_app AND TARGET orvella-sim)
  add_executable(orvella-show-shots show_shots.cpp UiFixture.h)
  target_link_libraries(orvella-show-shots PRIVATE orvella_ui_app Qt6::Test Qt6::QuickTest)
  target_compile_definitions(orvella-show-shots PRIVATE ORVELLA_SIM_PATH="$<TARGET_FILE:orvella-sim>")
  set_target_properties(orvella-show-shots PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  target_include_directories(orvella-show-shots PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
endif()
