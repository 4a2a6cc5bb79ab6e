# cmake -DOUTPUT=<file> -DPARTS=<file;file;...> -P join_files.cmake
# Writes the parts one after the other into the output, and leaves an output that is already
# the same untouched, so that what depends on it is not made again.
set(joined "")
foreach(part IN LISTS PARTS)
  file(READ "${part}" text)
  string(APPEND joined "${text}")
endforeach()
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" before)
  if(before STREQUAL joined)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${joined}")
