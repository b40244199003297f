# Writes OUTPUT, a C++ table of every source text of the English translation file TS and its
# translation, for the Qt-free programs: the .ts file stays the one source of the English texts.
file(READ "${TS}" ts)
# A semicolon would part CMake's lists: the entities' own included.
string(REPLACE ";" "@SEMICOLON@" ts "${ts}")
string(REGEX MATCHALL "<source>[^<]*</source>[ \t\r\n]*<translation>[^<]*</translation>" pairs
       "${ts}")
set(table "// Made by core/englishtexts.cmake from ${TS}; do not edit.\n")
foreach(pair IN LISTS pairs)
  string(REGEX REPLACE "^<source>([^<]*)</source>.*" "\\1" source "${pair}")
  string(REGEX REPLACE ".*<translation>([^<]*)</translation>$" "\\1" english "${pair}")
  foreach(text source english)
    # XML's entities undone, then C++'s escapes done.
    string(REPLACE "&lt@SEMICOLON@" "<" ${text} "${${text}}")
    string(REPLACE "&gt@SEMICOLON@" ">" ${text} "${${text}}")
    string(REPLACE "&quot@SEMICOLON@" "\"" ${text} "${${text}}")
    string(REPLACE "&apos@SEMICOLON@" "'" ${text} "${${text}}")
    string(REPLACE "&amp@SEMICOLON@" "&" ${text} "${${text}}")
    string(REPLACE "\\" "\\\\" ${text} "${${text}}")
    string(REPLACE "\"" "\\\"" ${text} "${${text}}")
    string(REPLACE "\n" "\\n" ${text} "${${text}}")
  endforeach()
  string(APPEND table "{\"${source}\", \"${english}\"},\n")
endforeach()
string(REPLACE "@SEMICOLON@" ";" table "${table}")
file(WRITE "${OUTPUT}.new" "${table}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
