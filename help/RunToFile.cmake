# cmake -DPROGRAM=<exe> -DOUTPUT=<file> -P RunToFile.cmake
# Runs PROGRAM and keeps its standard output in OUTPUT; fails if it fails.
execute_process(COMMAND "${PROGRAM}" OUTPUT_FILE "${OUTPUT}.tmp" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}.tmp")
  message(FATAL_ERROR "${PROGRAM} failed: ${result}")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
