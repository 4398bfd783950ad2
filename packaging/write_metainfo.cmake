# Writes the AppStream metainfo for installing.
#   cmake -DSOURCE=FILE -DOUTPUT=FILE [-DSCREENSHOT_BASE_URL=https://...] -P write_metainfo.cmake
# Software centres show screenshots only from web addresses. When
# SCREENSHOT_BASE_URL names a folder on the web that serves the README's
# pictures screenshot.png (the start-up screen) and sheet.png (a sheet of
# blocks), the metainfo lists them; without it, it lists none rather than
# addresses that lead nowhere.
file(READ "${SOURCE}" metainfo)
if(SCREENSHOT_BASE_URL)
  if(NOT SCREENSHOT_BASE_URL MATCHES "^https?://[^/]+")
    message(FATAL_ERROR "SCREENSHOT_BASE_URL must be a web address (https://...), not ${SCREENSHOT_BASE_URL}")
  endif()
  string(REGEX REPLACE "/+$" "" base "${SCREENSHOT_BASE_URL}")
  set(screenshots "  <screenshots>
    <screenshot type=\"default\">
      <caption>The start-up screen: the edit grid, the eight blocks, the palette and the menu</caption>
      <image type=\"source\">${base}/screenshot.png</image>
    </screenshot>
    <screenshot>
      <caption>A sheet of the eight blocks, exported by tamsel-blk</caption>
      <image type=\"source\">${base}/sheet.png</image>
    </screenshot>
  </screenshots>
")
  string(REPLACE "  <content_rating" "${screenshots}  <content_rating" metainfo "${metainfo}")
endif()
file(WRITE "${OUTPUT}" "${metainfo}")
