# Fails when a file of a library folder includes a folder above its own layer: engine below
# framework below game; analytics, util and extras on engine alone (game may call analytics'
# bridge and util). Every target exports the repository root, so the compiler cannot catch a
# header-only upward include: this scan does.
#   cmake -DROOT=<repository> -P cmake/CheckLayers.cmake
cmake_policy(VERSION 3.20)
if(NOT ROOT)
  message(FATAL_ERROR "CheckLayers: pass -DROOT=<repository>")
endif()

set(allowed_engine engine)
set(allowed_framework engine framework)
set(allowed_game engine framework game analytics util)
set(allowed_analytics engine analytics)
set(allowed_util engine util)
set(allowed_extras engine extras)
set(layers engine framework game analytics util extras app collector tests bench fuzz)

set(faults 0)
foreach(layer engine framework game analytics util extras)
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.hpp" "${ROOT}/${layer}/*.cpp" "${ROOT}/${layer}/*.inl")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][a-z_]+/")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "include[ \t]*[\"<]([a-z_]+)/" _ "${line}")
      set(target "${CMAKE_MATCH_1}")
      # Only the repository's own folders are layers; <nlohmann/json.hpp> and the like are not.
      if(NOT target IN_LIST layers)
        continue()
      endif()
      if(NOT target IN_LIST allowed_${layer})
        file(RELATIVE_PATH rel "${ROOT}" "${file}")
        string(STRIP "${line}" shown)
        list(JOIN allowed_${layer} ", " may)
        message("${rel}: ${shown}: ${layer} may include only ${may}")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) reach a layer above their own")
endif()
message(STATUS "layers: no upward include")
