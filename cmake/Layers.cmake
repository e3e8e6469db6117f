# The layer map: which game libraries each library may reach, by linking them itself or through
# another. Layers point down only; a library missing here may reach no other game library.
# Third-party targets are not listed: only the runtime, the server and the tools link those
# (cmake/Deps.cmake). A link outside the map stops the configure at the zq_library call; a
# reach outside it (a lower library that starts linking something) stops it once every
# library is known, naming the path.
set(ZQ_LAYER_zq_runtime_core "")
set(ZQ_LAYER_zq_runtime_gfx zq_runtime_core)
set(ZQ_LAYER_zq_runtime_net zq_runtime_core zq_runtime_gfx)
set(ZQ_LAYER_zq_runtime_ui zq_runtime_core zq_runtime_gfx)
set(ZQ_LAYER_zq_runtime_audio zq_runtime_core)
set(ZQ_LAYER_zq_shell zq_runtime_core zq_runtime_gfx zq_runtime_net)
set(ZQ_LAYER_zq_shell_ui zq_shell zq_runtime_core zq_runtime_gfx zq_runtime_net zq_runtime_ui)
set(ZQ_LAYER_zq_assets zq_shell zq_runtime_core zq_runtime_gfx zq_runtime_net)
# The session draws nothing: neither the UI toolkit and its text rendering nor the view stack.
set(ZQ_LAYER_zq_session zq_shell zq_assets zq_runtime_core zq_runtime_gfx zq_runtime_net)
# Demos record and replay sessions; they draw nothing.
set(ZQ_LAYER_zq_demo zq_session zq_shell zq_assets zq_runtime_core zq_runtime_gfx zq_runtime_net)
set(ZQ_LAYER_zq_services zq_session zq_assets zq_shell zq_runtime_core zq_runtime_gfx zq_runtime_net zq_runtime_audio)
set(ZQ_LAYER_zq_controls zq_session zq_assets zq_shell zq_runtime_core zq_runtime_gfx zq_runtime_net zq_runtime_ui)
set(ZQ_LAYER_zq_render zq_session zq_controls zq_assets zq_shell zq_shell_ui
    zq_runtime_core zq_runtime_gfx zq_runtime_net zq_runtime_ui)
set(ZQ_LAYER_zq_account zq_shell zq_assets zq_runtime_core zq_runtime_gfx zq_runtime_net)
set(ZQ_LAYER_zq_screens zq_shell zq_shell_ui zq_session zq_demo zq_render zq_assets zq_account zq_services zq_controls
    zq_runtime_core zq_runtime_gfx zq_runtime_net zq_runtime_ui zq_runtime_audio)
# The game program's composition sits above every layer (the bot's steering policy included).
set(ZQ_LAYER_zq_zelquin_app zq_screens zq_demo zq_services zq_render zq_session zq_account zq_assets zq_shell zq_shell_ui
    zq_controls zq_runtime zq_runtime_core zq_runtime_gfx zq_runtime_net zq_runtime_ui zq_runtime_audio zq_bot zq_generated_paths)
# The practice server shares nothing of the client but may share its wire codec.
set(ZQ_LAYER_zq_server zq_generated_paths zq_tool_canvas)

# Libraries of the programs in src/app/ are the composition root: they may use every layer.
function(zq_check_layer_deps name dir)
  if(dir MATCHES "^${PROJECT_SOURCE_DIR}/src/app(/|$)")
    return()
  endif()
  if(NOT DEFINED ZQ_LAYER_${name})
    message(FATAL_ERROR "${name} is not in the layer map (cmake/Layers.cmake): add it with the layers it may use")
  endif()
  foreach(dep ${ARGN})
    if(dep MATCHES "^zq_" AND NOT dep STREQUAL "zq_asio" AND NOT dep IN_LIST ZQ_LAYER_${name})
      message(FATAL_ERROR "${name} may not use ${dep}: layers point down only (cmake/Layers.cmake)")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ZQ_LAYER_LIBRARIES ${name})
endfunction()

# The game libraries <target> links directly (its private links too: they end up in every
# program that links it).
function(zq_layer_links target out)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(links ${target} LINK_LIBRARIES)
  endif()
  set(result)
  foreach(link ${links})
    if(link MATCHES "^zq_" AND NOT link STREQUAL "zq_asio" AND TARGET ${link})
      list(APPEND result ${link})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Runs once the whole tree is configured: walks each mapped library's links breadth-first and
# stops at the first library it reaches outside its map.
function(zq_check_layer_reach)
  get_property(libraries GLOBAL PROPERTY ZQ_LAYER_LIBRARIES)
  foreach(name ${libraries})
    set(seen ${name})
    set(queue ${name})
    set(via_${name} "${name}")
    while(queue)
      list(POP_FRONT queue current)
      zq_layer_links(${current} links)
      foreach(link ${links})
        if(link IN_LIST seen)
          continue()
        endif()
        list(APPEND seen ${link})
        list(APPEND queue ${link})
        set(via_${link} "${via_${current}} -> ${link}")
        if(NOT link IN_LIST ZQ_LAYER_${name})
          message(FATAL_ERROR "${name} may not reach ${link} (${via_${link}}): layers point down only (cmake/Layers.cmake)")
        endif()
      endforeach()
    endwhile()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL zq_check_layer_reach)
