# Makes a class file with MakeClassFile (OPTIONS: its options), loads it and
# saves it again with LoadClassFile, and requires the two files to be equal.
# Called by ctest with -DMAKE=... -DLOAD=... -DDIR=... -DOPTIONS=...
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
execute_process(COMMAND "${MAKE}" 2000 "${DIR}/made.dat" --seed 7 ${OPTIONS}
  RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "MakeClassFile failed: ${made}")
endif()
execute_process(COMMAND "${LOAD}" "${DIR}/made.dat" --save "${DIR}/saved.dat"
  RESULT_VARIABLE loaded)
if(NOT loaded EQUAL 0)
  message(FATAL_ERROR "LoadClassFile failed: ${loaded}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${DIR}/made.dat" "${DIR}/saved.dat"
  RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "the library writes ${DIR}/made.dat differently: see ${DIR}/saved.dat")
endif()
file(REMOVE_RECURSE "${DIR}")
