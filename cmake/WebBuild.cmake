# The page, built with emscripten (emcmake cmake ... -DRX_HOST_TOOLS=build/plain):
# the core (text/, comm/'s port, queue, task and count-down, update/) as
# WebAssembly on the browser's platform layer (web/), and the page's own
# files beside it in one folder that any web server can serve.
set(RX_HOST_TOOLS "" CACHE PATH
    "A native build tree of these sources (build/plain): its firmware tools run during this build")
get_filename_component(RX_HOST_TOOLS "${RX_HOST_TOOLS}" ABSOLUTE)
if(NOT IS_DIRECTORY "${RX_HOST_TOOLS}/firmware")
  message(FATAL_ERROR "RX_HOST_TOOLS: '${RX_HOST_TOOLS}' is no native build tree; build build/plain first and name it here.")
endif()

foreach(dir text firmware update comm web)
  add_subdirectory(${dir})
endforeach()

include(cmake/NoQt.cmake)
rx_assert_no_qt(rx_text rx_comm rx_firmrules rx_firmdata rx_update rx_scenerules)
