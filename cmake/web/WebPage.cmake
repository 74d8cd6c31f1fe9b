# The browser page: game.js, game.wasm and game.data (the assets and the font, packed by
# emscripten's file packager) beside our own index.html, all in IRONROAD_WEB_OUT.
if(NOT IRONROAD_WEB_OUT)
  set(IRONROAD_WEB_OUT "${CMAKE_BINARY_DIR}/page")
endif()
set(font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
if(NOT EXISTS "${font}")
  message(FATAL_ERROR "${font} is missing (scripts/deps.sh installs fonts-dejavu-core)")
endif()

# The game bakes only the codepoints 32 to 255 of its font (engine/render/Font.cpp), so the page
# carries only their glyphs, without hinting (the baker ignores it): 22 KB instead of 760 KB.
find_program(IRONROAD_PYFTSUBSET pyftsubset)
if(NOT IRONROAD_PYFTSUBSET)
  message(FATAL_ERROR "pyftsubset is missing (scripts/deps.sh --web installs Debian's fonttools)")
endif()
set(page_font "${CMAKE_BINARY_DIR}/page-font/DejaVuSans.ttf")
add_custom_command(OUTPUT "${page_font}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/page-font"
  COMMAND "${IRONROAD_PYFTSUBSET}" "${font}" --unicodes=U+0020-00FF --no-hinting --drop-tables+=FFTM "--output-file=${page_font}"
  DEPENDS "${font}" COMMENT "The page's font: the glyphs the game bakes" VERBATIM)
add_custom_target(ironroad_page_font DEPENDS "${page_font}")

add_executable(ironroad "${CMAKE_SOURCE_DIR}/app/web/main.cpp")
add_dependencies(ironroad ironroad_page_font)
target_compile_options(ironroad PRIVATE ${IRONROAD_WARNINGS})
target_link_libraries(ironroad PRIVATE ironroad_app)
set_target_properties(ironroad PROPERTIES OUTPUT_NAME game SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${IRONROAD_WEB_OUT}")
target_link_options(ironroad PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sGL_PREINITIALIZED_CONTEXT=1
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sFORCE_FILESYSTEM=1 -lidbfs.js -sEXPORTED_RUNTIME_METHODS=ccall
  # Only a browser's page runs it: no code for node, workers or shells.
  -sENVIRONMENT=web
  # The runtime functions SDL's audio back end calls from its JavaScript (sdl-library-funcs.json:
  # a file, since the names start with '$').
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_LIST_DIR}/sdl-library-funcs.json"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/app/web/pre.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${page_font}@/assets/fonts/DejaVuSans.ttf")

# The page is relinked when the data or the start-up script changes.
file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
set_property(TARGET ironroad APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/app/web/pre.js"
  "${CMAKE_CURRENT_LIST_DIR}/sdl-library-funcs.json" "${page_font}" ${asset_files})
# The page's own files and its service worker, sealed with the build's version after every link
# (cheap: it hashes the page's few files, and rewrites only what changed).
add_custom_target(ironroad_page ALL
  COMMAND python3 "${CMAKE_CURRENT_LIST_DIR}/seal_page.py" "${CMAKE_SOURCE_DIR}/app/web" "${IRONROAD_WEB_OUT}"
  COMMENT "Sealing the page in ${IRONROAD_WEB_OUT}" VERBATIM)
add_dependencies(ironroad_page ironroad)

# For the browser stage of the tests only (never in the page): the HTTP client's contracts
# checked in the browser (tests/web/HttpCheck.cpp, run by tests/web/run.mjs).
add_executable(ironroad_http_check EXCLUDE_FROM_ALL "${CMAKE_SOURCE_DIR}/tests/web/HttpCheck.cpp")
target_compile_options(ironroad_http_check PRIVATE ${IRONROAD_WARNINGS})
target_link_libraries(ironroad_http_check PRIVATE ironroad_engine)
set_target_properties(ironroad_http_check PROPERTIES OUTPUT_NAME http_check SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/checks")
