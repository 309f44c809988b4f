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
