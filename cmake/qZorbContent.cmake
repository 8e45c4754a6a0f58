# The content of the resource tree the program runs on, written by our tools
# in order (the build step ZorbContent runs it; the content tests run it into
# a fresh tree to check that a second run changes no byte).
#   cmake -DQ_ROOT=<tree/> -DQ_FONT_COOK=<qFontCook> -DQ_UI_ART_COOK=<qUiArtCook>
#         -DQ_CONTENT_MAKE=<qContentMake> -DQ_AUTHORED=<authored sources/>
#         [-DQ_WITH_BASE=ON] [-DQ_STAMP=<file>] -P qZorbContent.cmake
# Q_WITH_BASE also writes the system font and the UI art, which the build
# makes in targets of their own (qSystemFont, qUiArt) that other tests use.
foreach(var Q_ROOT Q_FONT_COOK Q_CONTENT_MAKE Q_AUTHORED)
  if(NOT ${var})
    message(FATAL_ERROR "qZorbContent.cmake: ${var} is not set")
  endif()
endforeach()
if(NOT Q_ROOT MATCHES "/$")
  string(APPEND Q_ROOT "/")
endif()
set(q_fonts /usr/share/fonts/truetype/dejavu)

function(q_content_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " text)
    message(FATAL_ERROR "failed (${result}): ${text}")
  endif()
endfunction()

if(Q_WITH_BASE)
  q_content_run(${Q_FONT_COOK} ${Q_ROOT} ${q_fonts}/DejaVuSans.ttf 16 ui SystemFont)
  q_content_run(${Q_UI_ART_COOK} ${Q_ROOT})
endif()
# The game's title and main fonts, from two cuts of the system font's face.
q_content_run(${Q_FONT_COOK} ${Q_ROOT} ${q_fonts}/DejaVuSans-Bold.ttf 32 ui Fonts/HalvikTitle~GAM)
q_content_run(${Q_FONT_COOK} ${Q_ROOT} ${q_fonts}/DejaVuSans.ttf 24 ui Fonts/GrummetPro~GAM)
# The folders read as they are hold only what the builders write: nothing of
# an earlier content stays behind.
foreach(folder K KAudio KModels Levels Settings Videos)
  file(REMOVE_RECURSE ${Q_ROOT}${folder})
endforeach()
q_content_run(${Q_CONTENT_MAKE} ${Q_ROOT} ${Q_AUTHORED})
if(Q_STAMP)
  file(TOUCH ${Q_STAMP})
endif()
