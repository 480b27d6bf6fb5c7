# Run by `cmake --install`: writes the desktop entry with the program's
# absolute path under the prefix given at install time. The Exec argument is
# quoted ('"', '`', '$' and '\' escaped inside the quotes, '%' doubled) and
# then escaped once more as a string value (each '\' doubled).
set(program "${CMAKE_INSTALL_PREFIX}/bin/tessera2")
string(REPLACE "\\" "\\\\" quoted "${program}")
foreach(c "\"" "`" "$")
  string(REPLACE "${c}" "\\${c}" quoted "${quoted}")
endforeach()
string(REPLACE "%" "%%" quoted "${quoted}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
set(TESSERA_EXEC "\"${quoted}\" %f")
# A name of its own per run: cpack and a cmake --install may run at once.
string(RANDOM LENGTH 12 run)
set(written "${TESSERA_DESKTOP_OUT}.${run}")
configure_file(${TESSERA_DESKTOP_IN} ${written} @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
     RENAME tessera-pro.desktop FILES ${written})
file(REMOVE ${written})
