# Disassembles one binary into a listing for the decoder's comparison test:
#   cmake -DOBJDUMP=<objdump> -DINPUT=<binary> -DOUTPUT=<listing> [-DASSEMBLER=<as>] -P ListCode.cmake
# With ASSEMBLER, INPUT is assembly source, assembled first.
# -z keeps runs of zero bytes (otherwise skipped as "..."), and a width of 16
# keeps every instruction on one line, so the listing holds every byte.
foreach(var OBJDUMP INPUT OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ListCode.cmake: ${var} is not set")
  endif()
endforeach()
get_filename_component(dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
if(DEFINED ASSEMBLER)
  execute_process(COMMAND ${ASSEMBLER} -o ${OUTPUT}.o ${INPUT}
                  RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ASSEMBLER} failed on ${INPUT} (${result}): ${errors}")
  endif()
  set(INPUT ${OUTPUT}.o)
endif()
execute_process(COMMAND ${OBJDUMP} -d -z --insn-width=16 ${INPUT}
                OUTPUT_FILE ${OUTPUT}.part RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${INPUT} (${result}): ${errors}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
