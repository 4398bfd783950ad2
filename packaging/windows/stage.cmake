cmake_minimum_required(VERSION 3.20)
# Puts together what the zip and the installer ship, in STAGE:
#   cmake -DSTAGE=... -DVERSION=... -DREADME=... -DNOTICES=... -DTAMSEL_LICENCE=...
#         -DPROGRAMS="a.exe|b.exe" -P stage.cmake
# The texts get Windows line ends (CR LF).
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/licences)
string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")
foreach(program ${PROGRAMS})
  file(COPY ${program} DESTINATION ${STAGE})
endforeach()

function(windows_text from to)
  file(READ ${from} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${to} "${text}")
endfunction()

windows_text(${README} ${STAGE}/README.txt)
windows_text(${TAMSEL_LICENCE} ${STAGE}/licences/Tamsel.txt)
foreach(notice SDL2 libpng zlib winpthreads)
  windows_text(${NOTICES}/${notice}.txt ${STAGE}/licences/${notice}.txt)
endforeach()
