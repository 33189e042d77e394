# cmake -DFUZZER=... -DSCRATCH=... -DCORPUS=... [-DDICT=...] -DMAX_LEN=... -DSECONDS=... -P run_fuzzer.cmake
# One time-bounded libFuzzer run; fails when the fuzzer finds a fault.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
set(dictionary)
if(DICT)
  set(dictionary -dict=${DICT})
endif()
execute_process(
  COMMAND ${FUZZER} ${SCRATCH} ${CORPUS} ${dictionary} -max_len=${MAX_LEN} -timeout=10
          -max_total_time=${SECONDS} -print_final_stats=1
  WORKING_DIRECTORY ${SCRATCH}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} found a fault (exit ${result}); the input is in ${SCRATCH}")
endif()
