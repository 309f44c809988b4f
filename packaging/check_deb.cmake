# Builds the Debian package from the finished build and checks what it ships and what it
# asks for: the programs, the desktop files, every icon, the handbook (once the source
# tree has one), the copyright file, the changelog and the manual pages, and nothing
# else; the shared libraries dpkg-shlibdeps found; a package
# for every Qt QML module the views import; the symbol font; Avahi as a recommendation.
# Then Debian's own checker: lintian must report no error and no missing manual page, and
# the English page of orvella (written in English beside the German help) must name every
# option the program's help names.
cmake_minimum_required(VERSION 3.25)

if(NOT DPKG_DEB OR DPKG_DEB MATCHES "NOTFOUND$")
  message(FATAL_ERROR "dpkg-deb is missing: install the packages of scripts/deps.sh")
endif()
string(REPLACE "," ";" ICON_SIZES "${ICON_SIZES}")

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}
  WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${out}")
endif()
file(GLOB debs ${WORK_DIR}/orvella_*.deb)
list(LENGTH debs n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "expected one orvella_*.deb in ${WORK_DIR}, found: ${debs}\n${out}")
endif()
message(STATUS "built ${debs}")

function(control field var)
  execute_process(COMMAND ${DPKG_DEB} --field ${debs} ${field}
    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${var} "${value}" PARENT_SCOPE)
endfunction()
# "a (>= 1), b | c" → a;b;c
function(package_names text var)
  string(REGEX REPLACE "\\([^)]*\\)" "" text "${text}")
  string(REGEX REPLACE "[ \n]" "" text "${text}")
  string(REGEX REPLACE "[,|]" ";" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

set(problems)
control(Package name)
if(NOT name STREQUAL "orvella")
  list(APPEND problems "package name is \"${name}\"")
endif()

# --- files ---
execute_process(COMMAND ${DPKG_DEB} --contents ${debs}
  OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" lines "${listing}")
set(files)
foreach(line IN LISTS lines)
  # "-rwxr-xr-x root/root 12345 2026-01-01 12:00 ./usr/bin/orvella"; folders end in "/".
  if(line MATCHES "^[-l][^ ]* .* \\./([^ ]+)")
    list(APPEND files ${CMAKE_MATCH_1})
  endif()
endforeach()
set(expected
  usr/bin/orvella
  usr/bin/orvella-sim
  usr/share/applications/${APP_ID}.desktop
  usr/share/metainfo/${APP_ID}.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg
  usr/share/doc/orvella/copyright
  usr/share/doc/orvella/changelog.gz
  usr/share/man/man1/orvella.1.gz
  usr/share/man/man1/orvella-sim.1.gz
  usr/share/man/de/man1/orvella.1.gz)
foreach(size IN LISTS ICON_SIZES)
  list(APPEND expected usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
if(EXISTS ${SOURCE_DIR}/doc/handbuch.html)
  list(APPEND expected usr/share/orvella/handbuch/handbuch.html)
endif()
foreach(f IN LISTS expected)
  if(NOT f IN_LIST files)
    list(APPEND problems "missing ${f}")
  endif()
endforeach()
foreach(f IN LISTS files)
  if(NOT f MATCHES "^usr/(bin/orvella|share/(applications|metainfo|icons/hicolor|orvella|doc/orvella|man)/)")
    list(APPEND problems "unexpected file ${f}")
  endif()
endforeach()

# --- dependencies ---
control(Depends depends)
control(Recommends recommends)
package_names("${depends}" depends)
package_names("${recommends}" recommends)
set(needed
  libqt6core6 libqt6gui6 libqt6network6 libqt6qml6 libqt6quick6 libqt6quickcontrols2-6
  libqt6httpserver6 libavahi-client3 liblo7 libqrencode4
  fonts-material-design-icons-iconfont qt6-image-formats-plugins)
# Every Qt module a view imports: "import QtQuick.Dialogs" → qml6-module-qtquick-dialogs.
file(GLOB_RECURSE qml_files ${SOURCE_DIR}/ui/*.qml)
foreach(qml IN LISTS qml_files)
  file(STRINGS ${qml} imports REGEX "^import +Qt[A-Za-z.]*")
  foreach(line IN LISTS imports)
    string(REGEX REPLACE "^import +(Qt[A-Za-z.]*).*" "\\1" module "${line}")
    string(TOLOWER "qml6-module-${module}" pkg)
    string(REPLACE "." "-" pkg "${pkg}")
    list(APPEND needed ${pkg})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES needed)
foreach(pkg IN LISTS needed)
  if(NOT pkg IN_LIST depends)
    list(APPEND problems "Depends lacks ${pkg}")
  endif()
endforeach()
if(NOT "avahi-daemon" IN_LIST recommends)
  list(APPEND problems "Recommends lacks avahi-daemon")
endif()

# --- the manual pages ---
execute_process(COMMAND ${GZIP} -dc ${BUILD_DIR}/packaging/man/man1/orvella.1.gz
  OUTPUT_VARIABLE page_en COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${BUILD_DIR}/orvella --help
  OUTPUT_VARIABLE help COMMAND_ERROR_IS_FATAL ANY)
# "  -page editor|show …", "  orvella --selftest …": every option the help starts a word with.
string(REGEX MATCHALL "[ \n]-[-A-Za-z]+" options "${help}")
list(REMOVE_DUPLICATES options)
string(REPLACE "\\-" "-" page_plain "${page_en}")
foreach(opt IN LISTS options)
  string(STRIP "${opt}" opt)
  if(NOT page_plain MATCHES "${opt}[^-A-Za-z]")
    list(APPEND problems "the English manual page of orvella lacks ${opt}")
  endif()
endforeach()

# --- lintian ---
if(NOT LINTIAN OR LINTIAN MATCHES "NOTFOUND$")
  message(FATAL_ERROR "lintian is missing: install the packages of scripts/deps.sh")
endif()
execute_process(COMMAND ${LINTIAN} --no-tag-display-limit ${debs}
  OUTPUT_VARIABLE report ERROR_VARIABLE report_err)
string(REPLACE "\n" ";" report_lines "${report}")
foreach(line IN LISTS report_lines)
  if(line MATCHES "^E: " OR line MATCHES "no-manual-page|no-copyright-file|no-changelog")
    list(APPEND problems "lintian: ${line}")
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "${debs}:\n  ${text}\nDepends: ${depends}\nfiles: ${files}")
endif()
message(STATUS "Depends: ${depends}")
message(STATUS "lintian:\n${report}")
file(REMOVE_RECURSE ${WORK_DIR})
