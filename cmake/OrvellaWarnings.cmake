# The warning set of the program's own code, in one place: -Wall -Wextra -Wpedantic,
# and -Werror unless ORVELLA_WERROR is OFF (for trying a newer compiler without a stop
# at its first new warning).
#
# Without -Wmissing-field-initializers: our value types give every member a default and
# are built naming only what differs (UploadMessage{UploadMessage::noAnswer}); the
# members left out take their defaults, so the warning finds nothing uninitialised here
# and GCC gives it even for designated initializers. -Wshadow is not in the set: the
# constructors' parameters are named like the properties they set, thousands of times.
#
# Every target made in this source tree gets it (libraries, programs, the simulator,
# tests, benchmarks, fuzz targets), found by walking the tree once it has been read, so
# a new CMakeLists.txt needs nothing. Qt's headers and the other packages' come in
# through imported targets as system headers, so their warnings stay out.
#
# That includes the sources Qt generates into our targets (moc, rcc, qmlcache, the QML
# plugin's registration): with Qt 6.4 they compile without a warning under this set.
option(ORVELLA_WERROR "Treat compiler warnings in the program's own code as errors" ON)

set(ORVELLA_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(ORVELLA_WERROR)
  list(APPEND ORVELLA_WARNING_FLAGS -Werror)
endif()

function(_orvella_warnings_in dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_compile_options(${t} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${ORVELLA_WARNING_FLAGS}>)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d IN LISTS subdirs)
    _orvella_warnings_in(${d})
  endforeach()
endfunction()

function(orvella_apply_warnings)
  _orvella_warnings_in(${CMAKE_SOURCE_DIR})
endfunction()

# Run once the whole tree is read, even where the top-level file returns early
# (ORVELLA_CORE_ONLY, ORVELLA_DISCOVERY_ONLY).
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL orvella_apply_warnings)
