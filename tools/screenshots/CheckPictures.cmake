# Runs helpshots into OUT and fails unless it made every picture, and every picture kept in
# KEPT among them.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${SHOTS} ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "helpshots failed (${result})")
endif()
file(GLOB kept RELATIVE ${KEPT} ${KEPT}/*.png)
foreach(picture ${kept})
  if(NOT EXISTS ${OUT}/${picture})
    message(FATAL_ERROR "${picture} is kept for the help but helpshots no longer makes it")
  endif()
endforeach()
