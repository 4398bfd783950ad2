# Writes tamsel.html: index.html with the program (tamsel-inline.js, its
# module inside it) in the page itself, so that it runs when opened from
# disk. The program goes into an inert script block that the page runs in
# place of fetching tamsel.js; "</script" and "<!--" inside it are written
# "<\/script" and "<\!--" (which would end the block early or hide its end),
# the same text in the JavaScript strings where they can occur.
#   cmake -DPAGE=index.html -DPROGRAM=tamsel-inline.js -DOUT=tamsel.html -P inline_page.cmake
file(READ "${PAGE}" page)
file(READ "${PROGRAM}" program)
string(REPLACE "</script" "<\\/script" program "${program}")
string(REPLACE "<!--" "<\\!--" program "${program}")
set(marker "<!-- the program, inline -->")
string(FIND "${page}" "${marker}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PAGE} has no line ${marker}")
endif()
string(REPLACE "${marker}" "<script type=\"text/plain\" id=\"program\">${program}</script>" page "${page}")
file(WRITE "${OUT}" "${page}")
