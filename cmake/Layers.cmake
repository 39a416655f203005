# The layer list: which target may link which. Each layer names its targets and the layers
# directly below it that it uses; a target may link the targets of those layers, of the
# layers they use in turn, and of its own layer listed before it. Anything else stops the
# configure step with a message naming both targets. Layers are written lowest first, and
# a layer may use only layers written before it.
#
# Folders still to come have their targets named here already, so they land in their place.
# The picture of this list is in docs/ARCHITECTURE.md ("Layers").

function(tarvel_layer name)
  cmake_parse_arguments(ARG "" "" "TARGETS;USES" ${ARGN})
  get_property(layers GLOBAL PROPERTY TARVEL_LAYERS)
  set(allowed)
  foreach(lower IN LISTS ARG_USES)
    if(NOT lower IN_LIST layers)
      message(FATAL_ERROR "Layer '${name}' uses '${lower}', which is not a layer written before it")
    endif()
    get_property(below GLOBAL PROPERTY TARVEL_LAYER_${lower}_ALLOWED)
    list(APPEND allowed ${lower} ${below})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY TARVEL_LAYER_${name}_ALLOWED ${allowed})
  set_property(GLOBAL APPEND PROPERTY TARVEL_LAYERS ${name})
  set(position 0)
  foreach(target IN LISTS ARG_TARGETS)
    get_property(taken GLOBAL PROPERTY TARVEL_LAYER_OF_${target})
    if(taken)
      message(FATAL_ERROR "Target '${target}' is in two layers: '${taken}' and '${name}'")
    endif()
    set_property(GLOBAL PROPERTY TARVEL_LAYER_OF_${target} ${name})
    set_property(GLOBAL PROPERTY TARVEL_POSITION_OF_${target} ${position})
    math(EXPR position "${position} + 1")
  endforeach()
endfunction()

# Client side, lowest first.
tarvel_layer(platform         TARGETS platform_core platform_db platform_remote platform_ui)
tarvel_layer(session          TARGETS session                                   USES platform)
tarvel_layer(data             TARGETS data                                      USES session)
# Clients of the suite's web services, spoken to over HTTP: Qt Network on the platform only.
tarvel_layer(service_clients  TARGETS docservice                                USES platform)
tarvel_layer(suite_widgets    TARGETS calendar qbe_builder qbe_dialog components audit translation dialogs
                                                                                USES data)
tarvel_layer(features         TARGETS features                                  USES session)
# The SMTP client: Qt Core and libcurl only, shared by the subsystems and the companions.
tarvel_layer(mail_client      TARGETS mail)
tarvel_layer(subsystems       TARGETS notes attachments exports reports_amount reports reports_designer reports_dynamic merge groups tools
                                                                                USES suite_widgets features service_clients mail_client)
tarvel_layer(forms            TARGETS forms_master                              USES subsystems)
tarvel_layer(module           TARGETS module                                    USES forms)

# The application server's own layers, on the platform's headless part.
tarvel_layer(server_schema    TARGETS appserver_schema                          USES platform)
tarvel_layer(server_core      TARGETS appserver_core                            USES server_schema)
tarvel_layer(server_transport TARGETS appserver_http                            USES platform)
tarvel_layer(server_programs  TARGETS tarvel-appserver tarvel-datagen          USES server_core server_transport)

# The in-process server of protocol LOCAL: the one client target that links the server core.
tarvel_layer(local_server     TARGETS localserver                               USES platform server_core)

# The module library: the course records program with the in-process server.
tarvel_layer(plugin           TARGETS plugin                                    USES module local_server)

# The suite's companion libraries: Qt and their C interfaces (include/tarvel) only, and the
# suite's SMTP client for the mail composer.
tarvel_layer(companions       TARGETS CompanionData HwParams HwError HwNota HwrGrafica HwManRepo HwCorreo hwsrlocal
                                                                                USES mail_client)

# Reference services of the suite (document storage, translation), spoken to over HTTP.
# tarvel-docstore records its groups in the suite database (the schema's address reader) and
# shares the message format of the document service client.
tarvel_layer(services         TARGETS tarvel-docstore tarvel-translation        USES server_transport server_schema service_clients)

# tarvel-menu: reaches the module through its C entry points only, never by linking it.
tarvel_layer(host             TARGETS menu_host tarvel-menu                     USES local_server session)

function(_tarvel_register_layered name)
  set_property(GLOBAL APPEND PROPERTY TARVEL_LAYERED_TARGETS ${name})
endfunction()

# A link item as the target it names: aliases resolved, link-only wrappers taken off; empty
# for anything that is not a target of this project's layer list.
function(_tarvel_layered_target out item)
  set(${out} "" PARENT_SCOPE)
  if(item MATCHES "^\\$<LINK_ONLY:(.+)>$")
    set(item "${CMAKE_MATCH_1}")
  endif()
  if(item MATCHES "^\\$<" OR NOT TARGET "${item}")
    return()
  endif()
  get_target_property(aliased "${item}" ALIASED_TARGET)
  if(aliased)
    set(item "${aliased}")
  endif()
  get_property(layer GLOBAL PROPERTY TARVEL_LAYER_OF_${item})
  if(layer)
    set(${out} "${item}" PARENT_SCOPE)
  endif()
endfunction()

function(_tarvel_check_layers)
  get_property(targets GLOBAL PROPERTY TARVEL_LAYERED_TARGETS)
  set(errors)
  foreach(target IN LISTS targets)
    get_property(layer GLOBAL PROPERTY TARVEL_LAYER_OF_${target})
    if(NOT layer)
      list(APPEND errors "Target '${target}' is not in the layer list (cmake/Layers.cmake)")
      continue()
    endif()
    get_property(allowed GLOBAL PROPERTY TARVEL_LAYER_${layer}_ALLOWED)
    get_property(position GLOBAL PROPERTY TARVEL_POSITION_OF_${target})
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    foreach(item IN LISTS links interface)
      _tarvel_layered_target(dep "${item}")
      if(NOT dep OR dep STREQUAL target)
        continue()
      endif()
      get_property(dep_layer GLOBAL PROPERTY TARVEL_LAYER_OF_${dep})
      if(dep_layer STREQUAL layer)
        get_property(dep_position GLOBAL PROPERTY TARVEL_POSITION_OF_${dep})
        if(dep_position LESS position)
          continue()
        endif()
        list(APPEND errors "Target '${target}' (layer ${layer}) links '${dep}', which the layer lists after it")
      elseif(NOT dep_layer IN_LIST allowed)
        list(APPEND errors
          "Target '${target}' (layer ${layer}) links '${dep}' (layer ${dep_layer}), which is not below it")
      endif()
    endforeach()
  endforeach()
  if(errors)
    list(REMOVE_DUPLICATES errors)
    list(JOIN errors "\n  " text)
    message(FATAL_ERROR "Layer order broken (cmake/Layers.cmake):\n  ${text}")
  endif()
endfunction()

cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL _tarvel_check_layers)
