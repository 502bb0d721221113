# Round trips through tumble-cipher and its failures; checks the output of
# --key-hex against openssl when it is installed.
# Arguments: -DTOOL=<tumble-cipher> -DWORK=<scratch folder>

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(plain "${WORK}/plain.lua")
file(WRITE "${plain}" "return { filename = \"l1.lua\", world = { a = { x = 1, y = 2 } } }\n")

function(tool expect)
  execute_process(COMMAND "${TOOL}" ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect STREQUAL "ok" AND NOT rc EQUAL 0)
    message(FATAL_ERROR "tumble-cipher ${ARGN} failed (${rc}): ${err}")
  elseif(expect STREQUAL "fail" AND rc EQUAL 0)
    message(FATAL_ERROR "tumble-cipher ${ARGN} should have failed")
  endif()
  set(last_error "${err}" PARENT_SCOPE)
endfunction()

function(same a b)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${a}" "${b}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${a} and ${b} differ")
  endif()
endfunction()

foreach(key --content --save "--key-text;0123456789abcdef")
  tool(ok encrypt ${key} "${plain}" "${WORK}/c")
  tool(ok decrypt ${key} "${WORK}/c" "${WORK}/p")
  same("${plain}" "${WORK}/p")
endforeach()

# The default key is the content key; the save key does not open it.
tool(ok encrypt "${plain}" "${WORK}/default")
tool(ok encrypt --content "${plain}" "${WORK}/content")
same("${WORK}/default" "${WORK}/content")
file(WRITE "${WORK}/kept" "kept")
tool(fail decrypt --save "${WORK}/content" "${WORK}/kept")
file(READ "${WORK}/kept" kept)
if(NOT kept STREQUAL "kept" OR EXISTS "${WORK}/kept.tmp")
  message(FATAL_ERROR "a failed decipherment touched its output")
endif()

# Bad keys name the length only.
tool(fail encrypt --key-text short "${plain}" "${WORK}/x")
if(NOT last_error MATCHES "Key length \\(5\\) is not either 16, 24 or 32 octets" OR last_error MATCHES "short")
  message(FATAL_ERROR "unexpected key error: ${last_error}")
endif()
tool(fail encrypt --key-hex 0g "${plain}" "${WORK}/x")
tool(fail encrypt "${WORK}/missing" "${WORK}/x")
tool(fail encrypt --bogus "${plain}" "${WORK}/x")
tool(fail encrypt --save --content "${plain}" "${WORK}/x")

set(hex "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4")
tool(ok encrypt --key-hex ${hex} "${plain}" "${WORK}/hex")
find_program(OPENSSL openssl)
if(OPENSSL)
  execute_process(COMMAND "${OPENSSL}" enc -aes-256-cbc -K ${hex} -iv 00000000000000000000000000000000
                          -in "${plain}" -out "${WORK}/openssl" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "openssl enc failed")
  endif()
  same("${WORK}/hex" "${WORK}/openssl")
endif()
file(REMOVE_RECURSE "${WORK}")
