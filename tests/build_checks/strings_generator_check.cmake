# Runs the string table's generator on small tables: each bad one must stop
# it with its reason, and a good one must give the names and the C++ texts
# that the windows' parser reads from the same lines.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures 0)

function(run_generator input result error)
  file(WRITE ${WORK}/strings.txt "${input}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DIN=${WORK}/strings.txt -DOUT=${WORK}/table.cpp
                          -DHEADER=${WORK}/message_ids.h -P ${GENERATOR}
                  RESULT_VARIABLE code ERROR_VARIABLE text OUTPUT_QUIET)
  # CMake wraps long messages: the reason is matched on one line.
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  set(${result} ${code} PARENT_SCOPE)
  set(${error} "${text}" PARENT_SCOPE)
endfunction()

function(expect_refused label input reason)
  file(REMOVE ${WORK}/message_ids.h)
  run_generator("${input}" code text)
  if(code EQUAL 0 OR NOT text MATCHES "${reason}")
    message(SEND_ERROR "${label}: expected a refusal matching \"${reason}\", got ${code}: ${text}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  elseif(EXISTS ${WORK}/message_ids.h)
    message(SEND_ERROR "${label}: refused, yet the names were written")
  endif()
endfunction()

expect_refused("a name without a text" "# names\n\n9 kNoText\t\n" ":3: kNoText \\(id 9\\) has no text")
expect_refused("a name given twice" "1 kSame\tOne\n2 kSame\tTwo\n" ":2: kSame names two entries")
expect_refused("a falling id" "2\tTwo\n1\tOne\n" ":2: id 1 does not rise above 2")
expect_refused("an id given twice" "2\tTwo\n2\tAgain\n" ":2: id 2 does not rise above 2")
expect_refused("a name that is no C++ name" "3 Three\tThree\n" "\"Three\" is no message name")
expect_refused("a space without a name" "4 \tFour\n" ":1: not \"id<TAB>text\"")
expect_refused("a line without a tab" "5 kFive Five\n" ":1: not \"id<TAB>text\"")

# Semicolons, brackets, quotes and backslashes other than \n, \t and \\ reach
# C++ as the windows read them; a trailing backslash stays a backslash.
run_generator("# a comment\n1 kOne\tOne\r\n2\ta;b [c] \"q\" \\n\\t\\\\ \\x end\\\n3 kThree\tThree\n" code text)
if(NOT code EQUAL 0)
  message(SEND_ERROR "a good table was refused: ${text}")
else()
  file(READ ${WORK}/message_ids.h names)
  file(READ ${WORK}/table.cpp table)
  foreach(expected "inline constexpr int kOne = 1;" "inline constexpr int kThree = 3;")
    string(FIND "${names}" "${expected}" at)
    if(at LESS 0)
      message(SEND_ERROR "the names lack \"${expected}\":\n${names}")
    endif()
  endforeach()
  if(names MATCHES "= 2;")
    message(SEND_ERROR "an entry without a name got one:\n${names}")
  endif()
  foreach(expected "{1, \"One\"}," "{2, \"a;b [c] \\\"q\\\" \\n\\t\\\\ \\\\x end\\\\\"}," "{3, \"Three\"},")
    string(FIND "${table}" "${expected}" at)
    if(at LESS 0)
      message(SEND_ERROR "the table lacks ${expected}:\n${table}")
    endif()
  endforeach()
endif()
