# Builds the web interface in ui/ for embedding: cmake -DUI_DIR=... -DMODE=product|e2e
# -DSTAMP=... [-DFEED_ORIGIN=https://...] -P build_interface.cmake. Several build folders share
# ui/, so builds take turns through a lock file.
if(NOT EXISTS "${UI_DIR}/node_modules")
  message(FATAL_ERROR "${UI_DIR}/node_modules is missing: install the interface's packages with `npm ci` in ui/ first")
endif()
if(MODE STREQUAL "e2e")
  set(build_command npm run build:e2e)
else()
  set(build_command npm run build)
endif()
# The update feed's origin reaches the interface as a build-time constant.
if(DEFINED FEED_ORIGIN)
  set(ENV{VITE_NIMBREL_UPDATE_FEED_ORIGIN} "${FEED_ORIGIN}")
endif()
find_program(FLOCK flock)
if(FLOCK)
  set(build_command "${FLOCK}" "${UI_DIR}/node_modules/.nimbrel-build.lock" ${build_command})
endif()
execute_process(COMMAND ${build_command} WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building the interface (${MODE}) in ${UI_DIR} failed: ${result}")
endif()
file(TOUCH "${STAMP}")
