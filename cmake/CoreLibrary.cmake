# kv_core_library(<target>): <target> builds on Qt Core and Network alone, and
# the build fails on any use of Qt Gui or Widgets in it, whatever the include
# form:
#  - its sources, and each of its headers compiled on its own, get
#    cmake/CoreOnly.h forced in, which refuses every Qt Gui header;
#  - <target>_link_check links all of its objects with Qt Core and Network
#    alone, so a Gui or Widgets symbol reached without a header is unresolved.
# Both checks are part of the default build.
set(KV_CORE_ONLY_HEADER ${CMAKE_CURRENT_LIST_DIR}/CoreOnly.h)

function(kv_core_library target)
  # What it links is Qt Core or Network, another core library, or no Qt at all.
  get_target_property(links ${target} LINK_LIBRARIES)
  foreach(link IN LISTS links)
    if(link MATCHES "^Qt6::" AND NOT link MATCHES "^Qt6::(Core|Network)$")
      message(FATAL_ERROR "${target} is a core library: it links ${link}")
    elseif(TARGET ${link} AND NOT link MATCHES "::")
      get_target_property(core ${link} KV_CORE)
      if(NOT core)
        message(FATAL_ERROR "${target} is a core library: it links ${link}, which is not")
      endif()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES KV_CORE ON)
  target_compile_options(${target} PRIVATE -include ${KV_CORE_ONLY_HEADER})

  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(checks)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.h$")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} OUTPUT_VARIABLE header)
      string(MAKE_C_IDENTIFIER "${source}" name)
      set(check ${CMAKE_CURRENT_BINARY_DIR}/core_check/${target}/${name}.cpp)
      file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${header}\"\n")
      list(APPEND checks ${check})
    endif()
  endforeach()
  if(checks)
    add_library(${target}_header_check OBJECT ${checks})
    target_compile_options(${target}_header_check PRIVATE -include ${KV_CORE_ONLY_HEADER})
    target_link_libraries(${target}_header_check PRIVATE ${target})
    set_target_properties(${target}_header_check PROPERTIES AUTOMOC OFF)
  endif()

  set(main ${CMAKE_CURRENT_BINARY_DIR}/core_check/${target}/main.cpp)
  file(CONFIGURE OUTPUT ${main} CONTENT "int main() { return 0; }\n")
  add_executable(${target}_link_check ${main})
  target_link_libraries(${target}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>"
    Qt6::Core Qt6::Network)
  set_target_properties(${target}_link_check PROPERTIES AUTOMOC OFF)
endfunction()
