# Compiles one-line sources on each layer's include path (see CMakeLists.txt beside this file).
# Inputs: LAYER_PATHS, CXX, SOURCE_DIR, WORK_DIR.
cmake_minimum_required(VERSION 3.25)
include(${LAYER_PATHS})
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(failures "")
set(probe 0)

# Compiles `#include "<header>"` as a source of <layer>; sets rc and err in the caller.
function(compile_in layer header)
  math(EXPR n "${probe} + 1")
  set(probe ${n} PARENT_SCOPE)
  set(source ${WORK_DIR}/probe${n}.cpp)
  file(WRITE ${source} "#include \"${header}\"\n")
  set(flags "")
  foreach(dir IN LISTS ZYTH_INCLUDES_${layer})
    list(APPEND flags -I${dir})
  endforeach()
  foreach(define IN LISTS ZYTH_DEFINES_${layer})
    list(APPEND flags -D${define})
  endforeach()
  execute_process(COMMAND ${CXX} -std=c++17 -fsyntax-only ${flags} ${source}
                  RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_VARIABLE output)
  set(rc ${result} PARENT_SCOPE)
  set(err "${output}" PARENT_SCOPE)
endfunction()

# Above or beside a layer, refused for the header's absence (not any other error); below it,
# accepted.
set(cases
  "platform    sdk/ffglex/FFGLLog.h     refused"
  "sdk         gpu/FramePass.h          refused"
  "sdk         diagnostics/PerfLog.h    refused"
  "gpu         framework/MaskField.h    refused"
  "gpu         debris/DebrisStage.h     refused"
  "stages      debris/DebrisStage.h     refused"
  "stages      diagnostics/PassTimer.h  refused"
  "stages      frameloop/FXBase.h       refused"
  "debris      framework/MaskField.h    refused"
  "debris      frameloop/FXBase.h       refused"
  "diagnostics gpu/FramePass.h          refused"
  "frameloop   effects/IMAG_Negalume.h  refused"
  "effects     host/Thumbnail.h         refused"
  "sdk         platform/Platform.h      compiles"
  "gpu         sdk/ffglex/FFGLFBO.h     compiles"
  "stages      gpu/FramePass.h          compiles"
  "debris      gpu/SharedTargetPool.h   compiles"
  "frameloop   debris/DebrisStage.h     compiles"
  "frameloop   framework/MaskField.h    compiles"
  "effects     frameloop/FXBase.h       compiles"
  "host        effects/IMAG_Negalume.h  compiles")
foreach(row IN LISTS cases)
  string(REGEX REPLACE " +" ";" row "${row}")
  list(GET row 0 layer)
  list(GET row 1 header)
  list(GET row 2 expected)
  compile_in(${layer} ${header})
  string(REPLACE "." "\\." pattern "${header}")
  if(expected STREQUAL "refused")
    if(rc EQUAL 0)
      list(APPEND failures "${layer} includes ${header}: compiled, should be refused")
    elseif(NOT err MATCHES "${pattern}'?:? (No such file or directory|file not found)")
      list(APPEND failures "${layer} includes ${header}: failed for another reason:\n${err}")
    else()
      string(REGEX MATCH "[^\n]*${pattern}[^\n]*" line "${err}")
      message(STATUS "${layer} includes ${header}: ${line}")
    endif()
  elseif(NOT rc EQUAL 0)
    list(APPEND failures "${layer} includes ${header}: refused, should compile:\n${err}")
  endif()
endforeach()

# Every header of a layer compiles alone on the layer's path.
set(headers 0)
foreach(entry IN LISTS ZYTH_LAYERS)
  string(REGEX REPLACE "=.*" "" layer "${entry}")
  string(REGEX REPLACE ".*=" "" folder "${entry}")
  file(GLOB_RECURSE layer_headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h)
  foreach(header IN LISTS layer_headers)
    compile_in(${layer} ${header})
    math(EXPR headers "${headers} + 1")
    if(NOT rc EQUAL 0)
      list(APPEND failures "${header} alone in ${layer}:\n${err}")
    endif()
  endforeach()
endforeach()
if(headers LESS 50)
  list(APPEND failures "only ${headers} headers found under ${SOURCE_DIR}")
endif()

# A source file left out of its layer's list would build nowhere, or fail to link far from the
# cause.
foreach(entry IN LISTS ZYTH_LAYERS)
  string(REGEX REPLACE "=.*" "" layer "${entry}")
  string(REGEX REPLACE ".*=" "" folder "${entry}")
  file(GLOB_RECURSE layer_sources ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(source IN LISTS layer_sources)
    if(NOT source IN_LIST ZYTH_SOURCES_${layer})
      list(APPEND failures "${source} is in no list of layer ${layer} (src/CMakeLists.txt)")
    endif()
  endforeach()
endforeach()

# A relative step up would walk out of the layer's folder of links back into src/.
file(GLOB_RECURSE sources ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
foreach(source IN LISTS sources)
  file(STRINGS ${source} steps REGEX "#[ \t]*include[ \t]*[\"<]([^\">]*/)?\\.\\./")
  foreach(step IN LISTS steps)
    list(APPEND failures "${source}: ${step}")
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n" failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "${headers} headers compile alone on their layer's path")
