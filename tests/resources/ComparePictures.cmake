# Runs the picture generator into WORK and compares each file it writes with
# the committed one in COMMITTED: a change to the drawing must come with the
# regenerated pictures.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${GENERATOR} ${WORK} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "generator failed: ${result}")
endif()
foreach(name icon.ico logo.bmp)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${name} ${COMMITTED}/${name}
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${name} differs from the generator's output; regenerate it with "
                        "yul_draw_images ${COMMITTED}")
  endif()
endforeach()
