# The layer map: which game libraries each library may link (and so include). Layers point
# down only; a library missing here may link no other game library. Third-party targets are
# not listed: only the runtime, the server and the tools link those (cmake/Deps.cmake).
set(ZQ_LAYER_zq_runtime_core "")
set(ZQ_LAYER_zq_runtime_gfx zq_runtime_core)
set(ZQ_LAYER_zq_runtime_net zq_runtime_core zq_runtime_gfx)
set(ZQ_LAYER_zq_runtime_ui zq_runtime_core zq_runtime_gfx)
set(ZQ_LAYER_zq_shell zq_runtime_core zq_runtime_gfx zq_runtime_net zq_runtime_ui)
set(ZQ_LAYER_zq_assets zq_shell zq_runtime_core zq_runtime_gfx zq_runtime_net)
set(ZQ_LAYER_zq_services zq_session zq_assets zq_shell zq_runtime_core zq_runtime_gfx zq_runtime_net zq_runtime_ui)
set(ZQ_LAYER_zq_session zq_shell zq_assets zq_runtime_core zq_runtime_gfx zq_runtime_net)
set(ZQ_LAYER_zq_controls zq_session zq_shell zq_runtime_core zq_runtime_gfx zq_runtime_ui)
set(ZQ_LAYER_zq_render zq_session zq_controls zq_assets zq_shell zq_runtime_core zq_runtime_gfx zq_runtime_ui)
set(ZQ_LAYER_zq_account zq_shell zq_assets zq_runtime_core zq_runtime_net)
set(ZQ_LAYER_zq_screens zq_shell zq_session zq_render zq_assets zq_account zq_services zq_controls
    zq_runtime_core zq_runtime_gfx zq_runtime_net zq_runtime_ui)
# The game program's composition sits above every layer (the bot's steering policy included).
set(ZQ_LAYER_zq_zelquin_app zq_screens zq_services zq_render zq_session zq_account zq_assets zq_shell zq_controls
    zq_runtime zq_runtime_core zq_runtime_gfx zq_runtime_net zq_runtime_ui zq_bot zq_generated_paths)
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
endfunction()
