# The engine's source sets, in one place: every build (desktop, web, fuzz,
# Android) takes its engine sources from here and lists none of its own.
#
#   ENGINE_COMMON_SOURCES    every build
#   ENGINE_DESKTOP_SOURCES   the desktop program and headless mode (SDL runs the loop)
#   ENGINE_ANDROID_SOURCES   the phone (SDL's Android activity runs the loop, the
#                            activity is the host, called over JNI)
#   ENGINE_WEB_SOURCES       the browser (the page's display frames run the loop)
#   ENGINE_STDERR_LOG_SOURCES  log lines to stderr (the desktop, and the phone's
#                            sources built on the desktop to be checked and tested)
#   ENGINE_LOGCAT_SOURCES    log lines to logcat (the phone; NDK only)
#   ENGINE_CURL_SOURCES      HTTP through libcurl (desktop, phone)
#   ENGINE_FETCH_SOURCES     HTTP through the browser's fetch
#   ENGINE_OFFLINE_SOURCES   an HTTP client that never goes on the network (fuzz targets)
#   ENGINE_JNI_SOURCES       the JNI bridge to a Java VM (the phone's host); jni.h
#                            comes from the NDK, or a JDK's include folder the
#                            build adds
#
# A build makes its engine library with engine_add_library(NAME SETS ...),
# which compiles against engine/include (public) and engine/src (private)
# and links what the chosen sets need. A build names what provides each need
# in ENGINE_LIBS_<NEED>: targets, library files or linker flags. A need the build
# provides nothing for, or a target it does not have, stops the configure.
set(ENGINE_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(ENGINE_INCLUDE_DIR "${ENGINE_DIR}/include")
set(ENGINE_PRIVATE_INCLUDE_DIR "${ENGINE_DIR}/src")

set(ENGINE_COMMON_SOURCES
  src/audio/SoundEffects.cpp
  src/core/Actions.cpp
  src/core/Application.cpp
  src/core/Events.cpp
  src/core/Files.cpp
  src/core/InputRecorder.cpp
  src/core/InputScript.cpp
  src/core/Log.cpp
  src/core/Menu.cpp
  src/core/Node.cpp
  src/core/ProgramSettings.cpp
  src/core/Quote.cpp
  src/core/ParticleEmitter.cpp
  src/core/RefCounted.cpp
  src/core/Scene.cpp
  src/core/SceneDump.cpp
  src/core/SceneManager.cpp
  src/core/Scheduler.cpp
  src/core/Sprite.cpp
  src/net/PendingHandlers.cpp
  src/platform/common/HostEvents.cpp
  src/platform/common/Platform.cpp
  src/platform/common/SdlSurfaceFormat.cpp
  src/render/FrameCopies.cpp
  src/render/PngDecoder.cpp
  src/render/Renderer.cpp
  src/render/Resample.cpp
  src/render/Texture.cpp
  src/render/TextureCache.cpp
  src/text/TextLabel.cpp)
set(ENGINE_DESKTOP_SOURCES
  src/audio/mixer/SoundEffects.cpp
  src/platform/common/FileThread.cpp
  src/platform/desktop/DesktopHost.cpp
  src/platform/sdl/SdlPlatform.cpp
  src/text/fontconfig/FontFinder.cpp
  src/text/ttf/TtfText.cpp)
set(ENGINE_ANDROID_SOURCES
  src/audio/mixer/SoundEffects.cpp
  src/platform/android/AndroidHost.cpp
  src/platform/common/FileThread.cpp
  src/platform/sdl/SdlPlatform.cpp
  src/text/android/FontFinder.cpp
  src/text/ttf/TtfText.cpp)
set(ENGINE_STDERR_LOG_SOURCES src/platform/desktop/LogLine.cpp)
set(ENGINE_LOGCAT_SOURCES src/platform/android/LogLine.cpp)
set(ENGINE_WEB_SOURCES
  src/audio/web/SoundEffects.cpp
  src/platform/web/LogLine.cpp
  src/platform/web/PageHost.cpp
  src/platform/web/WebHost.cpp
  src/platform/web/WebPlatform.cpp
  src/text/web/BrowserText.cpp)
set(ENGINE_CURL_SOURCES
  src/net/curl/Http.cpp)
set(ENGINE_FETCH_SOURCES src/net/fetch/Http.cpp)
set(ENGINE_OFFLINE_SOURCES src/net/offline/Http.cpp)
set(ENGINE_JNI_SOURCES src/jni/Jni.cpp)

foreach(set COMMON DESKTOP ANDROID WEB STDERR_LOG LOGCAT CURL FETCH OFFLINE JNI)
  list(TRANSFORM ENGINE_${set}_SOURCES PREPEND "${ENGINE_DIR}/")
endforeach()

# What each set's sources include and link.
set(ENGINE_COMMON_NEEDS SDL2 PNG)
set(ENGINE_DESKTOP_NEEDS SDL2_TTF SDL2_MIXER FONTCONFIG)
set(ENGINE_ANDROID_NEEDS SDL2_TTF SDL2_MIXER)
set(ENGINE_WEB_NEEDS)
set(ENGINE_STDERR_LOG_NEEDS)
set(ENGINE_LOGCAT_NEEDS ANDROID_LOG)
set(ENGINE_CURL_NEEDS CURL THREADS)
set(ENGINE_FETCH_NEEDS)
set(ENGINE_OFFLINE_NEEDS)
set(ENGINE_JNI_NEEDS)

function(engine_add_library name)
  cmake_parse_arguments(ARG "" "" "SETS" ${ARGN})
  set(sources)
  set(needs)
  foreach(set IN LISTS ARG_SETS)
    if(NOT DEFINED ENGINE_${set}_SOURCES)
      message(FATAL_ERROR "engine_add_library: no engine source set ${set}")
    endif()
    list(APPEND sources ${ENGINE_${set}_SOURCES})
    list(APPEND needs ${ENGINE_${set}_NEEDS})
  endforeach()
  list(REMOVE_DUPLICATES sources)
  list(REMOVE_DUPLICATES needs)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${ENGINE_INCLUDE_DIR}" PRIVATE "${ENGINE_PRIVATE_INCLUDE_DIR}")
  foreach(need IN LISTS needs)
    if(NOT ENGINE_LIBS_${need})
      message(FATAL_ERROR "the engine's sources need ${need}, and this build provides none (ENGINE_LIBS_${need})")
    endif()
    foreach(lib IN LISTS ENGINE_LIBS_${need})
      if(NOT TARGET "${lib}" AND NOT lib MATCHES "^-" AND NOT (IS_ABSOLUTE "${lib}" AND EXISTS "${lib}"))
        message(FATAL_ERROR "the engine's sources need ${need}, and ${lib} is neither a target nor a library file here")
      endif()
    endforeach()
    target_link_libraries(${name} PUBLIC ${ENGINE_LIBS_${need}})
  endforeach()
endfunction()
