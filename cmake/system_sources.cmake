# Some files come in one version per system, beside their portable part:
# NAME_posix.cpp (Linux, the web page's Emscripten) and NAME_windows.cpp. A
# room's source list names both; keep_system_sources(LIST) leaves in LIST
# only the versions for the system being built for.
function(keep_system_sources list)
  if(WIN32)
    list(FILTER ${list} EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER ${list} EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  set(${list} ${${list}} PARENT_SCOPE)
endfunction()
