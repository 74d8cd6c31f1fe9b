# The browser build's dependencies, under the names the desktop build gets from find_package,
# so the library targets link the same way. IRONROAD_WEB_DEPS is the folder scripts/web fills
# with SDL2, Bullet and SQLite built for the browser; header-only libraries come from the
# machine's Debian packages, reached through links (the host's /usr/include itself must stay
# off the path: its C library headers are not the browser's).
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "IRONROAD_WEB needs emscripten's toolchain (configure with emcmake, or use scripts/web)")
endif()
if(NOT IS_DIRECTORY "${IRONROAD_WEB_DEPS}/lib")
  message(FATAL_ERROR "IRONROAD_WEB_DEPS must name the folder of the browser libraries (scripts/web builds it); got '${IRONROAD_WEB_DEPS}'")
endif()
set(deps "${IRONROAD_WEB_DEPS}")

set(header_links "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${header_links}")
foreach(pair "nlohmann=/usr/include/nlohmann" "glm=/usr/include/glm" "stb=/usr/include/stb")
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 name)
  list(GET parts 1 target)
  if(NOT IS_DIRECTORY "${target}")
    message(FATAL_ERROR "${target} is missing (scripts/deps.sh installs its Debian package)")
  endif()
  file(CREATE_LINK "${target}" "${header_links}/${name}" SYMBOLIC)
endforeach()

function(web_static_library name file)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${deps}/lib/${file}")
endfunction()

web_static_library(SDL2::SDL2 libSDL2.a)
target_include_directories(SDL2::SDL2 SYSTEM INTERFACE "${deps}/include/SDL2")
web_static_library(SQLite::SQLite3 libsqlite3.a)
target_include_directories(SQLite::SQLite3 SYSTEM INTERFACE "${deps}/include")
web_static_library(ironroad_web_BulletDynamics libBulletDynamics.a)
web_static_library(ironroad_web_BulletCollision libBulletCollision.a)
web_static_library(ironroad_web_LinearMath libLinearMath.a)
set(BULLET_LIBRARIES ironroad_web_BulletDynamics ironroad_web_BulletCollision ironroad_web_LinearMath)
set(BULLET_INCLUDE_DIRS "${deps}/include/bullet")

# GL: the shim folder holds <epoxy/gl.h> (over GLES3) and <coroutine>.
add_library(PkgConfig::EPOXY INTERFACE IMPORTED GLOBAL)
target_include_directories(PkgConfig::EPOXY SYSTEM INTERFACE "${CMAKE_CURRENT_LIST_DIR}/include")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${header_links}")
add_library(glm::glm INTERFACE IMPORTED GLOBAL)
target_include_directories(glm::glm SYSTEM INTERFACE "${header_links}")
add_library(PkgConfig::STB INTERFACE IMPORTED GLOBAL)
target_include_directories(PkgConfig::STB SYSTEM INTERFACE "${header_links}/stb")
# No browser form, or nothing to link: curl (the fetch back end replaces it), the GL and EGL
# libraries (emscripten provides them), threads (the browser build runs on one thread).
foreach(name OpenGL::OpenGL OpenGL::EGL CURL::libcurl Threads::Threads)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
endforeach()

# The shim folder must come before emscripten's own headers for <coroutine>.
include_directories(BEFORE SYSTEM "${CMAKE_CURRENT_LIST_DIR}/include")
# The shim brings the experimental coroutine names into std, which clang 14 warns about.
add_compile_options(-Wno-deprecated-experimental-coroutine)
# The browser's own exceptions: emscripten's JavaScript form (-fexceptions) sends every call that
# may throw through a JavaScript wrapper, which costs the frame several times over.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# The page's code is built for size (the download is the phone's first wait); the link
# optimises the whole module again, the libraries' code included.
set(IRONROAD_WEB_OPT "-Os" CACHE STRING "Optimisation of the browser build's code and link")
set(CMAKE_CXX_FLAGS_RELEASE "${IRONROAD_WEB_OPT} -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "${IRONROAD_WEB_OPT} -DNDEBUG")
add_link_options(${IRONROAD_WEB_OPT})
add_compile_definitions(IRONROAD_GLES IRONROAD_SINGLE_THREAD)
# Built for size, the compiler would call glm's small operators rather than inline them, and
# they are most of the frame's vector arithmetic.
add_compile_definitions(GLM_FORCE_INLINE)
