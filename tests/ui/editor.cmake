# The editor page: its view models and presenters, and the page in the window.
if(TARGET orvella_ui_app)
  orvella_test(tst_editor_models SOURCES tst_editor_models.cpp LIBS orvella_ui LABELS ui)
  target_include_directories(tst_editor_models PRIVATE ${CMAKE_SOURCE_DIR}/tests/show)
endif()
if(TARGET orvella_ui_app AND TARGET orvella-sim)
  orvella_test(tst_ui_editor SOURCES tst_ui_editor.cpp UiFixture.h
    LIBS orvella_ui_app Qt6::QuickTest LABELS ui)
  add_dependencies(tst_ui_editor orvella-sim)
endif()
