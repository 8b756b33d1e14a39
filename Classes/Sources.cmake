# The game's sources, in one place: every build (desktop, web, fuzz, Android)
# adds them with game_add_sources, and none globs them itself.
set(GAME_DIR "${CMAKE_CURRENT_LIST_DIR}")
file(GLOB GAME_SOURCES CONFIGURE_DEPENDS "${GAME_DIR}/*.cpp")

# Adds the game's sources to `target`, with the game's folder on its include
# path as `scope` (PUBLIC for a library others build on, PRIVATE for a program).
function(game_add_sources target scope)
  target_sources(${target} PRIVATE ${GAME_SOURCES})
  target_include_directories(${target} ${scope} "${GAME_DIR}")
endfunction()
