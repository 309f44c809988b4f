# SPDX-License-Identifier: GPL-3.0-or-later
# Makes one manual page: the page's frame (TEMPLATE, roff) with the program's own
# --help text in place of the line "@HELP@", so the options a page lists are the ones the
# program prints. The help is set verbatim (a literal block): backslashes are escaped,
# every "-" becomes a roff minus sign so options can be copied, and a line starting with
# "." or "'" is kept from being read as a request.
cmake_minimum_required(VERSION 3.25)

file(READ ${TEMPLATE} page)
if(page MATCHES "@HELP@")
  execute_process(COMMAND ${PROGRAM} --help
    OUTPUT_VARIABLE help RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR help STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} --help failed (${rc}): ${err}")
  endif()
  # A parser's usage line names the program by the path it was started from.
  string(REPLACE "${PROGRAM}" "${NAME}" help "${help}")
  string(REPLACE "\\" "\\e" help "${help}")
  string(REPLACE "-" "\\-" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(REGEX REPLACE "\n+$" "" help "${help}")
  string(REPLACE "@HELP@" ".nf\n${help}\n.fi" page "${page}")
endif()
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
