# cmake -DPROGRAM=<file> -DHELP_COMMANDS=<a;b> -DTEMPLATE=<.1.in> -DOUTPUT=<.1> -DVERSION=<x.y.z> -P make_man_page.cmake
# Writes a man page from its hand-written template, with the program's own help texts in place of
# @OSTREL_HELP@ so the page lists the commands and options the program really has. HELP_COMMANDS
# are the argument lists to run, "," between them and "|" between arguments ("--help,export|--help").
foreach(variable PROGRAM TEMPLATE OUTPUT VERSION)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make_man_page.cmake needs -D${variable}=")
  endif()
endforeach()

set(help "")
string(REPLACE "," ";" HELP_COMMANDS "${HELP_COMMANDS}")
foreach(command IN LISTS HELP_COMMANDS)
  string(REPLACE "|" ";" arguments "${command}")
  execute_process(COMMAND ${PROGRAM} ${arguments} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${arguments} failed (${status})")
  endif()
  # roff: a backslash is written \e, and a line may not start with "." or "'".
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  if(NOT help STREQUAL "")
    string(APPEND help "\n\n")
  endif()
  string(APPEND help "${text}")
endforeach()

file(READ ${TEMPLATE} page)
string(REPLACE "@OSTREL_HELP@" "${help}" page "${page}")
string(REPLACE "@OSTREL_VERSION@" "${VERSION}" page "${page}")
file(WRITE ${OUTPUT}.tmp "${page}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
