# cmake -DSRC=file -DDST=file -P copy-if-missing.cmake: a file that the program itself
# rewrites (update.ini records the installed version) is laid out once, never overwritten.
if(NOT EXISTS "${DST}")
  configure_file("${SRC}" "${DST}" COPYONLY)
endif()
