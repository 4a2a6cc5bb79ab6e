# Run by `cmake --install`: writes the desktop entry with the installed program's full path, so
# that the menu entry starts it under any prefix, also one that is not on PATH. The prefix is the
# one of this install (`--prefix` may differ from the one configured); DESTDIR is honoured.
if(IS_ABSOLUTE "${ZELVANE_BINDIR}")
  set(program "${ZELVANE_BINDIR}/zelvane")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${ZELVANE_BINDIR}/zelvane")
endif()
# A path with characters the Exec key reserves is quoted; inside the quotes \ " ` $ take a
# backslash, and every backslash is doubled once more by the string escapes of the file.
# A % stands for itself only when doubled.
string(REPLACE "%" "%%" exec "${program}")
if(exec MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
  string(REPLACE "\\" "\\\\\\\\" exec "${exec}")
  foreach(reserved "\"" "`" "$")
    string(REPLACE "${reserved}" "\\\\${reserved}" exec "${exec}")
  endforeach()
  set(exec "\"${exec}\"")
endif()
set(ZELVANE_EXEC "${exec}")
configure_file("${ZELVANE_DESKTOP_TEMPLATE}" "${ZELVANE_DESKTOP_STAGED}" @ONLY)
if(IS_ABSOLUTE "${ZELVANE_APPLICATIONS_DIR}")
  set(destination "${ZELVANE_APPLICATIONS_DIR}")
else()
  set(destination "${CMAKE_INSTALL_PREFIX}/${ZELVANE_APPLICATIONS_DIR}")
endif()
file(INSTALL DESTINATION "${destination}" TYPE FILE FILES "${ZELVANE_DESKTOP_STAGED}")
